/*
 * Drives the main window as a user would, with key clicks and triggered actions, while the test
 * plays the board at the other end of a pseudo-terminal. Enter in Text1 writes to the port, and
 * Timer1 polls the port and appends what passes its filter to the log in Text5. Blocking that
 * timer's signals keeps received characters waiting in the port, so a test can see what Enter or
 * Clear does with them. Message boxes are collected in console.boxes and not shown.
 */
#include "app/Form1.h"
#include "app/receivelog/ReceiveLog.h"
#include "tests/support/TestConsole.h"

#include <QAction>
#include <QLineEdit>
#include <QTest>

#include <thread>

// The command entry, the 10 ms receive poll and Clear Log Text, with a
// pseudo-terminal as the board.
class TerminalTest : public QObject {
    Q_OBJECT
private slots:
    void enterWithPortClosed();
    void enterSendsTheTextAsTyped();
    void otherKeysOnlyEdit();
    void emptyEntryStillTakesOneWaitingCharacter();
    void pollFilter_data();
    void pollFilter();
    void allByteValuesAboveNine();
    void clearLeavesWaitingCharacters();
    void pollDoesNothingWhileClosed();

private:
    static void connect(TestConsole &console);
};

// Reads away the frame that connecting sends, so that later reads of the board hold just what the
// test itself caused. A failed QCOMPARE here returns from this helper alone; the calling test
// carries on.
void TerminalTest::connect(TestConsole &console)
{
    console.form().Connect->trigger();
    QCOMPARE(console.board.receive(8), QByteArray("X0000000"));
}

void TerminalTest::enterWithPortClosed()
{
    TestConsole console;
    Form1 &form = console.form();
    QTest::keyClicks(form.Text1, QStringLiteral("abc"));
    QTest::keyClick(form.Text1, Qt::Key_Return);

    QCOMPARE(console.boxes.seen.size(), 1);
    QCOMPARE(console.boxes.seen.first().text, QStringLiteral("You have to open a Connection!"));
    QCOMPARE(console.boxes.seen.first().title, QStringLiteral("Vantrelo"));
    QVERIFY(console.boxes.seen.first().informationIcon);
    // The refused text stays in the entry, so it can be sent once a connection is open.
    QCOMPARE(form.Text1->text(), QStringLiteral("abc"));
    QCOMPARE(console.board.receiveAll(), QByteArray());
}

void TerminalTest::enterSendsTheTextAsTyped()
{
    TestConsole console;
    Form1 &form = console.form();
    connect(console);
    QTest::keyClicks(form.Text1, QStringLiteral("abc"));

    QTest::keyClick(form.Text1, Qt::Key_Return);
    // No line end follows the text. Sending leaves the entry as it is, so the second Enter sends
    // the same three characters again.
    QCOMPARE(console.board.receiveAll(), QByteArray("abc"));
    QTest::keyClick(form.Text1, Qt::Key_Enter);  // the keypad's Enter is Enter too
    QCOMPARE(console.board.receiveAll(), QByteArray("abc"));
    QCOMPARE(form.Text1->text(), QStringLiteral("abc"));
    QVERIFY(console.boxes.seen.isEmpty());

    // What the board answers reaches the log through the poll.
    QVERIFY(console.board.send("OK\r\n"));
    QTRY_COMPARE(form.Text5->text(), QByteArray("OK\r\n"));
}

void TerminalTest::otherKeysOnlyEdit()
{
    TestConsole console;
    Form1 &form = console.form();
    connect(console);
    QTest::keyClicks(form.Text1, QStringLiteral("status"));
    QTest::keyClick(form.Text1, Qt::Key_Backspace);
    QTest::keyClick(form.Text1, Qt::Key_Tab);

    QCOMPARE(form.Text1->text(), QStringLiteral("statu"));
    QCOMPARE(console.board.receiveAll(), QByteArray());
    QVERIFY(console.boxes.seen.isEmpty());
}

void TerminalTest::emptyEntryStillTakesOneWaitingCharacter()
{
    TestConsole console;
    Form1 &form = console.form();
    connect(console);
    // Hold the poll back so the characters stay waiting; a code below 10 taken by
    // the entry's own read is not filtered.
    form.Timer1->blockSignals(true);
    QVERIFY(console.board.send(QByteArray("\x07xy", 3)));
    // All three characters must be waiting before Enter is pressed, or its single read could find
    // nothing.
    QTRY_COMPARE(form.MSComm1.InBufferCount(), std::int16_t(3));

    QTest::keyClick(form.Text1, Qt::Key_Return);

    // Enter moved one character to the log, and code 7 got through, which the poll would have
    // dropped. The other two follow below, once the poll runs again.
    QCOMPARE(form.Text5->text(), QByteArray("\x07", 1));
    QCOMPARE(console.board.receiveAll(), QByteArray());
    form.Timer1->blockSignals(false);
    QTRY_COMPARE(form.Text5->text(), QByteArray("\x07xy", 3));
}

void TerminalTest::pollFilter_data()
{
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<QByteArray>("logged");

    QTest::newRow("reply with CR LF") << QByteArray("OK\r\n") << QByteArray("OK\r\n");
    // The length is needed because the data starts with a NUL, which would otherwise make the
    // array empty.
    QTest::newRow("codes 0, 7 and 9 dropped") << QByteArray("\x00\x07\x09", 3) << QByteArray();
    QTest::newRow("codes 10 to 13 kept") << QByteArray("\x0a\x0b\x0c\x0d") << QByteArray("\x0a\x0b\x0c\x0d");
    // The literal is split because b and c are hex digits: joined, \x00b would be read as a single
    // escape.
    QTest::newRow("dropped codes inside text") << QByteArray("a\x00" "b\x01" "c", 5) << QByteArray("abc");
    QTest::newRow("bytes above 127") << QByteArray("\x80\xe8\xff") << QByteArray("\x80\xe8\xff");
}

void TerminalTest::pollFilter()
{
    QFETCH(QByteArray, sent);
    QFETCH(QByteArray, logged);

    TestConsole console;
    Form1 &form = console.form();
    connect(console);
    // The # marks the end of the data. Dropped codes leave no trace in the log, so without it a
    // row that logs nothing would have nothing to wait for.
    QVERIFY(console.board.send(sent + "#"));
    QTRY_VERIFY(form.Text5->text().endsWith('#'));
    QCOMPARE(form.Text5->text(), logged + "#");
}

void TerminalTest::allByteValuesAboveNine()
{
    TestConsole console;
    Form1 &form = console.form();
    connect(console);
    QByteArray sent;
    // 64 rounds of 256 values make 16384 bytes. Ten codes of each round are dropped, so the log
    // should end at 64 x 246 = 15744.
    for (int round = 0; round < 64; ++round)
        for (int code = 0; code < 256; ++code)
            sent.append(char(code));
    QByteArray expected;
    // char may be signed, and bytes from 128 up would then compare as negative and be left out of
    // the expected text.
    for (char c : sent)
        if (static_cast<unsigned char>(c) >= 10)
            expected.append(c);

    // More than the pseudo-terminal buffers: the board writes from its own thread
    // while the window's poll drains the line.
    bool sentAll = false;
    std::thread writer([&] { sentAll = console.board.send(sent); });
    QTRY_COMPARE_WITH_TIMEOUT(form.Text5->size(), expected.size(), 10000);
    // The writer thread sets sentAll, so it may be read only after the join.
    writer.join();
    QVERIFY(sentAll);
    QCOMPARE(form.Text5->text(), expected);
}

void TerminalTest::clearLeavesWaitingCharacters()
{
    TestConsole console;
    Form1 &form = console.form();
    connect(console);
    QVERIFY(console.board.send("old"));
    QTRY_COMPARE(form.Text5->text(), QByteArray("old"));

    form.Timer1->blockSignals(true);
    QVERIFY(console.board.send("new"));
    QTRY_COMPARE(form.MSComm1.InBufferCount(), std::int16_t(3));
    // Clear empties the log but not the port: the three characters waiting there are still logged
    // once the poll resumes.
    form.Clear->trigger();
    QCOMPARE(form.Text5->text(), QByteArray());
    form.Timer1->blockSignals(false);
    QTRY_COMPARE(form.Text5->text(), QByteArray("new"));
}

void TerminalTest::pollDoesNothingWhileClosed()
{
    TestConsole console;
    Form1 &form = console.form();
    QVERIFY(console.board.send("unread"));
    console.ticks(60);
    QCOMPARE(form.Text5->text(), QByteArray());
    QVERIFY(console.boxes.seen.isEmpty());
}

QTEST_MAIN(TerminalTest)
#include "tst_terminal.moc"
