#pragma once

#include <QObject>

class BoardController;

// Holds the operator's input while the controller runs a sequence: from
// SequenceStarted to SequenceFinished it filters the whole application and
// swallows every mouse press, key, wheel turn, touch, shortcut, context menu and
// drop, so that none reaches a control or a menu, neither now nor after the
// sequence (nothing is queued). Esc asks the sequence to stop. The window keeps
// repainting meanwhile; closing it is the window's own affair. Create it before
// anything else listens to the controller's outcomes, so that the input is free
// again before a message about one shows.
class SequenceHold : public QObject {
    Q_OBJECT
public:
    explicit SequenceHold(BoardController &controller, QObject *parent = nullptr);
    ~SequenceHold() override;

    bool Holding() const { return m_holding; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Hold(bool hold);

    BoardController &m_controller;
    bool m_holding = false;
};
