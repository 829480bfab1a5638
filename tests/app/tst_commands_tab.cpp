#include "app/Form1.h"
#include "tests/support/FormControls.h"
#include "app/receivelog/ReceiveLog.h"
#include "tests/support/TestConsole.h"

#include <QAction>
#include <QLineEdit>
#include <QTest>


// The command entry, the 10 ms receive poll and Clear Log Text, with a
// pseudo-terminal as the board.
class TerminalTest : public QObject {
    Q_OBJECT
private slots:
    void enterWithPortClosed();
    void enterSendsTheTextAsTyped();
    void otherKeysOnlyEdit();
    void emptyEntryStillTakesOneWaitingCharacter();
    void pollFeedsTheLogFiltered();
    void clearLeavesWaitingCharacters();
    void pollDoesNothingWhileClosed();

private:
    static void connect(TestConsole &console);
};

void TerminalTest::connect(TestConsole &console)
{
    Ui(console.form()).Connect->trigger();
    QCOMPARE(console.board.receive(8), QByteArray("X0000000"));
}

void TerminalTest::enterWithPortClosed()
{
    TestConsole console;
    Form1 &form = console.form();
    QTest::keyClicks(Ui(form).Text1, QStringLiteral("abc"));
    QTest::keyClick(Ui(form).Text1, Qt::Key_Return);

    QCOMPARE(console.boxes.seen.size(), 1);
    QCOMPARE(console.boxes.seen.first().text, QStringLiteral("You have to open a Connection!"));
    QCOMPARE(console.boxes.seen.first().title, QStringLiteral("Vantrelo"));
    QVERIFY(console.boxes.seen.first().informationIcon);
    QCOMPARE(Ui(form).Text1->text(), QStringLiteral("abc"));
    QCOMPARE(console.board.receiveAll(), QByteArray());
}

void TerminalTest::enterSendsTheTextAsTyped()
{
    TestConsole console;
    Form1 &form = console.form();
    connect(console);
    QTest::keyClicks(Ui(form).Text1, QStringLiteral("abc"));

    QTest::keyClick(Ui(form).Text1, Qt::Key_Return);
    QCOMPARE(console.board.receiveAll(), QByteArray("abc"));
    QTest::keyClick(Ui(form).Text1, Qt::Key_Enter);  // the keypad's Enter is Enter too
    QCOMPARE(console.board.receiveAll(), QByteArray("abc"));
    QCOMPARE(Ui(form).Text1->text(), QStringLiteral("abc"));
    QVERIFY(console.boxes.seen.isEmpty());

    // What the board answers reaches the log through the poll.
    QVERIFY(console.board.send("OK\r\n"));
    QTRY_COMPARE(Ui(form).Text5->text(), QByteArray("OK\r\n"));
}

void TerminalTest::otherKeysOnlyEdit()
{
    TestConsole console;
    Form1 &form = console.form();
    connect(console);
    QTest::keyClicks(Ui(form).Text1, QStringLiteral("status"));
    QTest::keyClick(Ui(form).Text1, Qt::Key_Backspace);
    QTest::keyClick(Ui(form).Text1, Qt::Key_Tab);

    QCOMPARE(Ui(form).Text1->text(), QStringLiteral("statu"));
    QCOMPARE(console.board.receiveAll(), QByteArray());
    QVERIFY(console.boxes.seen.isEmpty());
}

void TerminalTest::emptyEntryStillTakesOneWaitingCharacter()
{
    TestConsole console;
    Form1 &form = console.form();
    connect(console);
    // Stop the poll so the characters stay waiting; a code below 10 taken by the
    // entry's own read is not filtered.
    Ui(form).Timer1->blockSignals(true);
    QVERIFY(console.board.send(QByteArray("\x07xy", 3)));
    QTRY_COMPARE(form.MSComm1().InBufferCount(), std::int16_t(3));

    QTest::keyClick(Ui(form).Text1, Qt::Key_Return);

    QCOMPARE(Ui(form).Text5->text(), QByteArray("\x07", 1));
    QCOMPARE(console.board.receiveAll(), QByteArray());
    Ui(form).Timer1->blockSignals(false);
    QTRY_COMPARE(Ui(form).Text5->text(), QByteArray("\x07xy", 3));
}

// The poll feeds the log through its filter; every code the filter keeps or drops
// is the receive poll's own test.
void TerminalTest::pollFeedsTheLogFiltered()
{
    TestConsole console;
    Form1 &form = console.form();
    connect(console);
    QVERIFY(console.board.send(QByteArray("a\x00" "b\x01" "c\x80#", 7)));
    QTRY_VERIFY(Ui(form).Text5->text().endsWith('#'));
    QCOMPARE(Ui(form).Text5->text(), QByteArray("abc\x80#"));
}

void TerminalTest::clearLeavesWaitingCharacters()
{
    TestConsole console;
    Form1 &form = console.form();
    connect(console);
    QVERIFY(console.board.send("old"));
    QTRY_COMPARE(Ui(form).Text5->text(), QByteArray("old"));

    Ui(form).Timer1->blockSignals(true);
    QVERIFY(console.board.send("new"));
    QTRY_COMPARE(form.MSComm1().InBufferCount(), std::int16_t(3));
    Ui(form).Clear->trigger();
    QCOMPARE(Ui(form).Text5->text(), QByteArray());
    Ui(form).Timer1->blockSignals(false);
    QTRY_COMPARE(Ui(form).Text5->text(), QByteArray("new"));
}

void TerminalTest::pollDoesNothingWhileClosed()
{
    TestConsole console;
    Form1 &form = console.form();
    QVERIFY(console.board.send("unread"));
    console.ticks(60);
    QCOMPARE(Ui(form).Text5->text(), QByteArray());
    QVERIFY(console.boxes.seen.isEmpty());
}

QTEST_MAIN(TerminalTest)
#include "tst_commands_tab.moc"
