#pragma once

#include <QFrame>

class QCheckBox;
class QLabel;
class QLineEdit;
class QToolButton;

// The find bar along the log's bottom edge: the text to find, previous and next,
// match case, and how many matches the log holds. Enter finds the next match,
// Shift+Enter the previous one, F3 and Shift+F3 likewise, Escape closes the bar.
class ReceiveLogFindBar : public QFrame {
    Q_OBJECT
public:
    explicit ReceiveLogFindBar(QWidget *parent = nullptr);

    QLineEdit *Edit() const { return m_edit; }
    QByteArray Needle() const;
    bool MatchCase() const;
    void ShowCount(qint64 count);
    void ShowFound(bool found);

signals:
    void FindRequested(bool backward);
    void SearchChanged();
    void CloseRequested();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QLineEdit *m_edit;
    QToolButton *m_previous;
    QToolButton *m_next;
    QCheckBox *m_matchCase;
    QLabel *m_count;
    QToolButton *m_close;
};
