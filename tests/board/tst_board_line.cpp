// The simulated board's timing on the line: where a message ends, when the bytes of
// an answer are due at a baud rate, and the stream's checkable text.

#include "board/LinePacer.h"
#include "board/MessageFramer.h"
#include "board/StreamPattern.h"

#include <QtTest>

using namespace std::chrono;

namespace {

const steady_clock::time_point T0 = steady_clock::time_point() + hours(1000);

QString Due(const LinePacer &pacer, steady_clock::duration after)
{
    const std::string_view due = pacer.due(T0 + after);
    return QString::fromLatin1(due.data(), qsizetype(due.size()));
}

} // namespace

class BoardLineTest : public QObject {
    Q_OBJECT

private slots:
    void silenceEndsAMessage_data();
    void silenceEndsAMessage();
    void framerJoinsBytesUntilSilence();
    void pacerSpacesCharactersAtTheBaudRate();
    void pacerAnswersUnpacedAtOnce();
    void streamText();
    void streamSchedule();
};

void BoardLineTest::silenceEndsAMessage_data()
{
    QTest::addColumn<int>("baud");
    QTest::addColumn<int>("microseconds");

    QTest::newRow("300 baud: three characters") << 300 << 100000;
    QTest::newRow("1200 baud: three characters") << 1200 << 25000;
    QTest::newRow("9600 baud: at least 5 ms") << 9600 << 5000;
    QTest::newRow("unknown baud rate: 5 ms") << 0 << 5000;
}

void BoardLineTest::silenceEndsAMessage()
{
    QFETCH(int, baud);
    QFETCH(int, microseconds);
    QCOMPARE(duration_cast<std::chrono::microseconds>(MessageSilence(baud)).count(), microseconds);
}

void BoardLineTest::framerJoinsBytesUntilSilence()
{
    MessageFramer framer;
    const auto silence = milliseconds(5);
    framer.feed("X000", 4, T0);
    framer.feed("0000", 4, T0 + milliseconds(3));
    QVERIFY(!framer.take(T0 + milliseconds(7), silence));
    QCOMPARE(framer.endsAt(silence).value(), T0 + milliseconds(8));
    QCOMPARE(framer.take(T0 + milliseconds(8), silence).value(), std::string("X0000000"));
    QVERIFY(!framer.take(T0 + milliseconds(100), silence));

    framer.feed("M6000000", 8, T0 + milliseconds(20));
    QCOMPARE(framer.take(T0 + milliseconds(30), silence).value(), std::string("M6000000"));
}

// At 1200 baud a character takes 8.33 ms; each is handed out once it has fully
// "arrived", and an answer queued while another is going out follows it.
void BoardLineTest::pacerSpacesCharactersAtTheBaudRate()
{
    LinePacer pacer;
    pacer.queue("abcd", T0, 1200);
    pacer.queue("ef", T0, 1200);
    QCOMPARE(Due(pacer, microseconds(8000)), QString());
    QCOMPARE(Due(pacer, microseconds(8400)), QStringLiteral("a"));
    QCOMPARE(Due(pacer, microseconds(25100)), QStringLiteral("abc"));
    pacer.taken(2);
    QCOMPARE(Due(pacer, microseconds(25100)), QStringLiteral("c"));
    QCOMPARE(Due(pacer, milliseconds(40)), QStringLiteral("cd"));
    pacer.taken(2);
    QCOMPARE(Due(pacer, milliseconds(40)), QString());
    QCOMPARE(pacer.nextDueAt().value(), T0 + nanoseconds(8333333) * 5);
    QCOMPARE(Due(pacer, milliseconds(51)), QStringLiteral("ef"));
    pacer.taken(2);
    QVERIFY(pacer.empty());
}

void BoardLineTest::pacerAnswersUnpacedAtOnce()
{
    LinePacer pacer;
    pacer.queue("Read done\r\n", T0 + milliseconds(5), 0);
    QCOMPARE(Due(pacer, milliseconds(4)), QString());
    QCOMPARE(Due(pacer, milliseconds(5)), QStringLiteral("Read done\r\n"));
}

void BoardLineTest::streamText()
{
    QCOMPARE(QString::fromStdString(StreamText(0, 28, 12)), QStringLiteral("00000000 !\"#\r\n00000001 \"#$\r\n"));
    QCOMPARE(QString::fromStdString(StreamText(0, 20, 0)), QStringLiteral("00000000;00000001;00"));
    // Any slice is the same text as the whole stream at that offset.
    const std::string whole = StreamText(0, 5000, 40);
    QCOMPARE(StreamText(1234, 700, 40), whole.substr(1234, 700));
}

void BoardLineTest::streamSchedule()
{
    StreamSchedule schedule(1000, 5);
    QCOMPARE(schedule.due(T0), 0);  // nothing before the start
    schedule.start(T0);
    QCOMPARE(schedule.due(T0 + microseconds(2500)), 2);
    schedule.taken(2);
    QCOMPARE(schedule.nextDueAt().value(), T0 + milliseconds(3));
    QCOMPARE(schedule.due(T0 + seconds(1)), 3);  // the rest up to the total
    schedule.taken(3);
    QVERIFY(schedule.finished());
    QVERIFY(!schedule.nextDueAt());
}

QTEST_GUILESS_MAIN(BoardLineTest)
#include "tst_board_line.moc"
