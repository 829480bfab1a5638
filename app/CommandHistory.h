#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class QLineEdit;

// The commands sent before, kept across restarts in a small file of the user's own,
// and walked with Up and Down in the command entry: Up goes to older commands,
// Down back to newer ones, and Down past the newest gives back what was being typed.
// The entry's text changes only on those keys, that is only when the operator asks.
//
// The file holds one command per line, oldest first, in UTF-8. A command may hold
// any character, so three are written escaped: a backslash as "\\", a carriage
// return as "\r" and a line feed as "\n".
class CommandHistory : public QObject {
    Q_OBJECT
public:
    static constexpr int MaxEntries = 500;

    // Loads the history kept in filePath, if there is one.
    explicit CommandHistory(QString filePath, QObject *parent = nullptr);

    // $XDG_DATA_HOME/vantrelo/history, or ~/.local/share/vantrelo/history.
    static QString DefaultFilePath();

    // Listens to Up and Down in the entry. One entry at a time.
    void Attach(QLineEdit *entry);
    // Adds a command that was just sent (not when it is empty or repeats the newest) and writes
    // the file; ends any walk through the history.
    void Record(const QString &sent);

    // Oldest first.
    const QStringList &Entries() const { return m_entries; }
    QString FilePath() const { return m_filePath; }

    static QString EscapeCommand(const QString &command);
    static QString UnescapeCommand(const QString &line);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Load();
    void Save() const;
    void Step(int direction);

    QString m_filePath;
    QStringList m_entries;
    QLineEdit *m_entry = nullptr;
    // Index of the entry shown while walking; m_entries.size() when not walking.
    qsizetype m_walk = 0;
    QString m_draft;
};
