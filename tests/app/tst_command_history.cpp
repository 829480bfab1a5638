/*
 * Drives the command history with key clicks in a line edit and checks what its file keeps.
 * Recording adds a sent command; Up and Down in the attached edit walk from the newest entry to
 * older ones and back to the typed draft. Persistence is tested by opening a second history on the
 * same path. The temporary folder is declared before the history, so it is removed only after the
 * history is gone.
 */
#include "app/CommandHistory.h"

#include <QDir>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The tests declare it after the history, so it is destroyed first and the history outlives the
// edit attached to it.
struct Entry {
    QLineEdit edit;
    Entry()
    {
        edit.show();
        edit.setFocus();
    }
    void Press(Qt::Key key) { QTest::keyClick(&edit, key); }
    void Type(const QString &text) { QTest::keyClicks(&edit, text); }
};

}  // namespace

class TestCommandHistory : public QObject {
    Q_OBJECT
private slots:
    void WalksOlderAndNewerAndGivesBackTheDraft();
    void EditingARecalledCommandRestartsTheWalk();
    void KeepsOneOfIdenticalNeighboursAndNoEmptyCommand();
    void SurvivesARestartWithAnyCharacter();
    void KeepsTheNewestFiveHundred();
    void LivesInTheUsersDataFolder();
};

void TestCommandHistory::WalksOlderAndNewerAndGivesBackTheDraft()
{
    QTemporaryDir dir;
    CommandHistory history(dir.filePath("history"));
    Entry entry;
    history.Attach(&entry.edit);
    for (const char *sent : {"help", "F100", "S50"})
        history.Record(QString::fromLatin1(sent));

    // This draft is never recorded, so the first Up has to put it aside for the last Down to bring
    // back.
    entry.Type("R2");
    entry.Press(Qt::Key_Up);
    QCOMPARE(entry.edit.text(), "S50");
    entry.Press(Qt::Key_Up);
    entry.Press(Qt::Key_Up);
    QCOMPARE(entry.edit.text(), "help");
    entry.Press(Qt::Key_Up);  // nothing older: stays
    QCOMPARE(entry.edit.text(), "help");
    entry.Press(Qt::Key_Down);
    QCOMPARE(entry.edit.text(), "F100");
    entry.Press(Qt::Key_Down);
    entry.Press(Qt::Key_Down);
    QCOMPARE(entry.edit.text(), "R2");
    entry.Press(Qt::Key_Down);  // past the draft: nothing changes
    QCOMPARE(entry.edit.text(), "R2");

    // Sending ends the walk: the next Up starts at the newest again.
    entry.Press(Qt::Key_Up);
    entry.Press(Qt::Key_Up);
    // F100 differs from the newest entry, S50, so it is added again: help, F100, S50, F100. A walk
    // going on from its old place would show "help" at the next Up.
    history.Record(entry.edit.text());
    QCOMPARE(history.Entries().back(), "F100");
    entry.Press(Qt::Key_Up);
    QCOMPARE(entry.edit.text(), "F100");
    entry.Press(Qt::Key_Up);
    QCOMPARE(entry.edit.text(), "S50");
}

void TestCommandHistory::EditingARecalledCommandRestartsTheWalk()
{
    QTemporaryDir dir;
    CommandHistory history(dir.filePath("history"));
    Entry entry;
    history.Attach(&entry.edit);
    history.Record("one");
    history.Record("two");
    entry.Press(Qt::Key_Up);
    entry.Press(Qt::Key_Up);
    // The edited text becomes the new draft. If the old place were kept, Up would find nothing
    // older than "one" instead of "two".
    entry.Type("x");
    QCOMPARE(entry.edit.text(), "onex");
    entry.Press(Qt::Key_Up);
    QCOMPARE(entry.edit.text(), "two");
    entry.Press(Qt::Key_Down);
    QCOMPARE(entry.edit.text(), "onex");
}

void TestCommandHistory::KeepsOneOfIdenticalNeighboursAndNoEmptyCommand()
{
    QTemporaryDir dir;
    CommandHistory history(dir.filePath("history"));
    // Only the entry just before counts: the second "a" and the empty text are dropped, "b" is
    // kept, the next "a" is kept because it follows "b", and the last one is dropped.
    for (const char *sent : {"a", "a", "", "b", "a", "a"})
        history.Record(QString::fromLatin1(sent));
    QCOMPARE(history.Entries(), QStringList({"a", "b", "a"}));
}

void TestCommandHistory::SurvivesARestartWithAnyCharacter()
{
    QTemporaryDir dir;
    QString everyLatin1;
    for (int c = 1; c < 256; ++c)
        everyLatin1 += QChar(c);
    // A backslash followed by n must not come back as a line feed, and a backslash at the end must
    // not run into the next entry. NUL has an entry of its own, as the loop above starts at 1.
    const QStringList sent{"help",
                           "two\r\nlines",
                           "back\\slash\\n not a line feed\\",
                           everyLatin1,
                           QString(QChar(0)) + "nul",
                           " blanks kept "};
    {
        // The folder "sub" does not exist yet, so the history has to create it. The block ends
        // this history before the next one reads the file.
        CommandHistory history(dir.filePath("sub/history"));
        for (const QString &command : sent)
            history.Record(command);
    }
    CommandHistory restarted(dir.filePath("sub/history"));
    QCOMPARE(restarted.Entries(), sent);

    Entry entry;
    restarted.Attach(&entry.edit);
    entry.Press(Qt::Key_Up);
    QCOMPARE(entry.edit.text(), " blanks kept ");
}

void TestCommandHistory::KeepsTheNewestFiveHundred()
{
    QTemporaryDir dir;
    {
        CommandHistory history(dir.filePath("history"));
        // Neighbouring numbers differ, so none is merged. The 20 oldest, 0 to 19, fall out and
        // "20" becomes the first.
        for (int i = 0; i < CommandHistory::MaxEntries + 20; ++i)
            history.Record(QString::number(i));
        QCOMPARE(history.Entries().size(), CommandHistory::MaxEntries);
    }
    CommandHistory restarted(dir.filePath("history"));
    QCOMPARE(restarted.Entries().size(), CommandHistory::MaxEntries);
    QCOMPARE(restarted.Entries().front(), "20");
    QCOMPARE(restarted.Entries().back(), QString::number(CommandHistory::MaxEntries + 19));
}

void TestCommandHistory::LivesInTheUsersDataFolder()
{
    const QByteArray saved = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", "/some/data");
    QCOMPARE(CommandHistory::DefaultFilePath(), "/some/data/vantrelo/history");
    // The path follows the variable at the time of the call, so changing it between two calls is
    // enough.
    qunsetenv("XDG_DATA_HOME");
    QCOMPARE(CommandHistory::DefaultFilePath(), QDir::homePath() + "/.local/share/vantrelo/history");
    // A null value means the variable was not set, which differs from set but empty; each case is
    // put back as it was.
    if (saved.isNull())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", saved);
}

QTEST_MAIN(TestCommandHistory)
#include "tst_command_history.moc"
