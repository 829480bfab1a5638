/*
 * Checks the two steps that turn a board reply into a setting: ReplyField cuts a value out by its
 * distance from the end of the reply, and ReplyFlagTicked decides whether a cut-out flag counts as
 * set. Both work on plain strings, so no serial line is opened. The rows pair replies of full
 * length with empty, short and overlong ones, where counting from the end matters most.
 */
#include "device/ReplyField.h"

#include <QTest>

// Value places in the board's replies, counted from the end.
class ReplyFieldTest : public QObject {
    Q_OBJECT
private slots:
    void ReplyField_data();
    void ReplyField();
    void FlagTicked_data();
    void FlagTicked();
};

void ReplyFieldTest::ReplyField_data()
{
    // A field begins n characters before the end and is k long: with "0123456789", n 7 and k 2 it
    // begins at index 3 and gives "34".
    QTest::addColumn<QString>("reply");
    QTest::addColumn<int>("n");
    QTest::addColumn<int>("k");
    QTest::addColumn<QString>("field");

    QTest::newRow("empty reply, flag place") << "" << 2 << 1 << "";
    QTest::newRow("empty reply, alarm place") << "" << 3 << 2 << "";
    QTest::newRow("empty reply, date place") << "" << 10 << 2 << "";
    QTest::newRow("one-character reply fills the flag") << "1" << 2 << 1 << "1";
    QTest::newRow("ten characters, first date value") << "0123456789" << 10 << 2 << "01";
    QTest::newRow("ten characters, second date value") << "0123456789" << 7 << 2 << "34";
    QTest::newRow("ten characters, third date value") << "0123456789" << 4 << 2 << "67";
    // A reply shorter than n is read from its first character, so for "12345" both n 10 and n 7
    // give "12", while n 4 begins at index 1 and gives "23".
    QTest::newRow("short date reply, first value from its start") << "12345" << 10 << 2 << "12";
    QTest::newRow("short date reply, second value overlaps the first") << "12345" << 7 << 2 << "12";
    QTest::newRow("short date reply, third value") << "12345" << 4 << 2 << "23";
    QTest::newRow("alarm value before the last character") << "7890" << 3 << 2 << "89";
    QTest::newRow("alarm place of a one-character reply") << "5" << 3 << 2 << "5";
    QTest::newRow("flag 1 before the last character") << "10" << 2 << 1 << "1";
    QTest::newRow("flag 0 before the last character") << "01" << 2 << 1 << "0";
    QTest::newRow("what stands before the places is ignored") << "x1y" << 2 << 1 << "1";
    QTest::newRow("long reply with an echo in front") << "C0102000\r\n1\r" << 2 << 1 << "1";
    // The line end counts too: these ten characters include CR and LF, which puts the year at
    // index 6 for n 4.
    QTest::newRow("date reply with separators, day") << "01/02/07\r\n" << 10 << 2 << "01";
    QTest::newRow("date reply with separators, month") << "01/02/07\r\n" << 7 << 2 << "02";
    QTest::newRow("date reply with separators, year") << "01/02/07\r\n" << 4 << 2 << "07";
}

void ReplyFieldTest::ReplyField()
{
    QFETCH(QString, reply);
    QFETCH(int, n);
    QFETCH(int, k);
    QFETCH(QString, field);
    // The leading :: is needed because the slot of the same name hides the free function inside
    // this class.
    QCOMPARE(::ReplyField(reply, n, k), field);
}

void ReplyFieldTest::FlagTicked_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<bool>("ticked");

    QTest::newRow("1 ticks") << "1" << true;
    QTest::newRow("0 does not") << "0" << false;
    QTest::newRow("empty does not") << "" << false;
    // The match is on the whole field, with no trimming and no reading as a number.
    QTest::newRow("blank-padded 1 does not") << " 1" << false;
    QTest::newRow("two characters do not") << "11" << false;
    QTest::newRow("another digit does not") << "2" << false;
}

void ReplyFieldTest::FlagTicked()
{
    QFETCH(QString, field);
    QFETCH(bool, ticked);
    QCOMPARE(ReplyFlagTicked(field), ticked);
}

QTEST_APPLESS_MAIN(ReplyFieldTest)
#include "tst_reply_field.moc"
