/*
 * Types into the command entry and triggers menu actions, then checks both ends of the line: the
 * bytes that came out at the board and the text in the receive log. Each test builds its own
 * TestConsole, so an open port, a log text or a message box never carries over to the next. Tests
 * that need an open line call Connect first, which also reads the greeting away. Where characters
 * must stay unread, the test blocks the poll timer's signals, waits until the port counts them,
 * acts, and then lets the poll go on.
 */
#include "app/Form1.h"
#include "app/receivelog/ReceiveLog.h"
#include "tests/support/FormControls.h"
#include "tests/support/SerialLine.h"
#include "tests/support/TestConsole.h"

#include <QAction>
#include <QLineEdit>
#include <QTest>

// The command entry, the 10 ms receive poll and Clear Log Text, with a
// pseudo-terminal as the board.
class TerminalTest : public QObject {
    Q_OBJECT
private slots:
    void EnterWithPortClosed();
    void EnterSendsTheTextAsTyped();
    void OtherKeysOnlyEdit();
    void EmptyEntryStillTakesOneWaitingCharacter();
    void PollFeedsTheLogFiltered();
    void ClearLeavesWaitingCharacters();
    void PollDoesNothingWhileClosed();

private:
    static void Connect(TestConsole &console);
};

// Reads the eight greeting bytes away, so a later ReceiveAll holds only what the test itself
// caused. A failed QCOMPARE returns from this helper alone: the calling test is marked failed but
// still runs on.
void TerminalTest::Connect(TestConsole &console)
{
    Ui(console.Form()).connectAction->trigger();
    QCOMPARE(console.board.Receive(8), QByteArray("X0000000"));
}

void TerminalTest::EnterWithPortClosed()
{
    TestConsole console;
    Form1 &form = console.Form();
    QTest::keyClicks(Ui(form).commandEntry, QStringLiteral("abc"));
    QTest::keyClick(Ui(form).commandEntry, Qt::Key_Return);

    // The count comes first because first() must not be called on an empty list; a failed QCOMPARE
    // leaves the test before it gets there.
    QCOMPARE(console.boxes.seen.size(), 1);
    QCOMPARE(console.boxes.seen.first().text, QStringLiteral("You have to open a Connection!"));
    QCOMPARE(console.boxes.seen.first().title, QStringLiteral("Vantrelo"));
    QVERIFY(console.boxes.seen.first().informationIcon);
    QCOMPARE(Ui(form).commandEntry->text(), QStringLiteral("abc"));
    QCOMPARE(console.board.ReceiveAll(), QByteArray());
}

void TerminalTest::EnterSendsTheTextAsTyped()
{
    TestConsole console;
    Form1 &form = console.Form();
    Connect(console);
    QTest::keyClicks(Ui(form).commandEntry, QStringLiteral("abc"));

    QTest::keyClick(Ui(form).commandEntry, Qt::Key_Return);
    QCOMPARE(console.board.Receive(3), QByteArray("abc"));
    QCOMPARE(console.board.ReceiveAll(), QByteArray());  // no terminator
    // Sending does not clear the entry, so this key sends the same "abc" again without retyping.
    QTest::keyClick(Ui(form).commandEntry, Qt::Key_Enter);  // the keypad's Enter is Enter too
    QCOMPARE(console.board.Receive(3), QByteArray("abc"));
    QCOMPARE(console.board.ReceiveAll(), QByteArray());
    QCOMPARE(Ui(form).commandEntry->text(), QStringLiteral("abc"));
    QVERIFY(console.boxes.seen.isEmpty());

    // What the board answers reaches the log through the poll.
    QVERIFY(console.board.Send("OK\r\n"));
    QTRY_COMPARE(Ui(form).receiveLog->Text(), QByteArray("OK\r\n"));
}

void TerminalTest::OtherKeysOnlyEdit()
{
    TestConsole console;
    Form1 &form = console.Form();
    Connect(console);
    QTest::keyClicks(Ui(form).commandEntry, QStringLiteral("status"));
    QTest::keyClick(Ui(form).commandEntry, Qt::Key_Backspace);
    QTest::keyClick(Ui(form).commandEntry, Qt::Key_Tab);

    // "status" less the one character Backspace took; Tab adds none to the text.
    QCOMPARE(Ui(form).commandEntry->text(), QStringLiteral("statu"));
    QCOMPARE(console.board.ReceiveAll(), QByteArray());
    QVERIFY(console.boxes.seen.isEmpty());
}

void TerminalTest::EmptyEntryStillTakesOneWaitingCharacter()
{
    TestConsole console;
    Form1 &form = console.Form();
    Connect(console);
    // Stop the poll so the characters stay waiting; a code below 10 taken by the
    // entry's own read is not filtered.
    Ui(form).pollTimer->blockSignals(true);
    // The length is given so that the literal's closing zero is not sent: three bytes, 7, 'x' and
    // 'y'.
    QVERIFY(console.board.Send(QByteArray("\x07xy", 3)));
    // Enter must not come before the port holds all three, or its single read could find nothing.
    // QCOMPARE wants the same type on both sides, hence the cast.
    QTRY_COMPARE(WaitingAfterRefill(form.MSComm1()), std::int16_t(3));

    QTest::keyClick(Ui(form).commandEntry, Qt::Key_Return);

    // One Enter takes one character: code 7 is in the log, while 'x' and 'y' still wait in the
    // port.
    QCOMPARE(Ui(form).receiveLog->Text(), QByteArray("\x07", 1));
    QCOMPARE(console.board.ReceiveAll(), QByteArray());
    // Blocked signals leave the timer running, so nothing has to be restarted: the next tick reads
    // the rest.
    Ui(form).pollTimer->blockSignals(false);
    QTRY_COMPARE(Ui(form).receiveLog->Text(), QByteArray("\x07xy", 3));
}

// The poll feeds the log through its filter; every code the filter keeps or drops
// is the receive poll's own test.
void TerminalTest::PollFeedsTheLogFiltered()
{
    TestConsole console;
    Form1 &form = console.Form();
    Connect(console);
    // Seven bytes: a, 0, b, 1, c, 0x80, #. The literal is split because a hex escape takes every
    // hex digit after it, so "\x00b" would be one character. The length is needed because the zero
    // byte would otherwise end the string.
    QVERIFY(console.board.Send(QByteArray("a\x00"
                                          "b\x01"
                                          "c\x80#",
                                          7)));
    // '#' is sent last, so once it shows in the log the six bytes before it have been through the
    // filter: 0 and 1 are dropped, 0x80 is kept.
    QTRY_VERIFY(Ui(form).receiveLog->Text().endsWith('#'));
    QCOMPARE(Ui(form).receiveLog->Text(), QByteArray("abc\x80#"));
}

void TerminalTest::ClearLeavesWaitingCharacters()
{
    TestConsole console;
    Form1 &form = console.Form();
    Connect(console);
    QVERIFY(console.board.Send("old"));
    // The log must hold something before the clear, or an empty log afterwards would prove
    // nothing.
    QTRY_COMPARE(Ui(form).receiveLog->Text(), QByteArray("old"));

    Ui(form).pollTimer->blockSignals(true);
    QVERIFY(console.board.Send("new"));
    QTRY_COMPARE(WaitingAfterRefill(form.MSComm1()), std::int16_t(3));
    Ui(form).clearLogAction->trigger();
    QCOMPARE(Ui(form).receiveLog->Text(), QByteArray());
    Ui(form).pollTimer->blockSignals(false);
    // "new" alone shows both halves: "old" is gone from the log, and the three characters waiting
    // during the clear were not lost.
    QTRY_COMPARE(Ui(form).receiveLog->Text(), QByteArray("new"));
}

void TerminalTest::PollDoesNothingWhileClosed()
{
    TestConsole console;
    Form1 &form = console.Form();
    // The port is never opened here, so the bytes stay unread on the pseudo-terminal.
    QVERIFY(console.board.Send("unread"));
    console.RunFor(60);  // ticks in which the poll would take it
    QCOMPARE(Ui(form).receiveLog->Text(), QByteArray());
    QVERIFY(console.boxes.seen.isEmpty());
}

// Widgets need the QApplication that QTEST_MAIN creates. The .moc include below it is needed
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TerminalTest)
#include "tst_commands_tab.moc"
