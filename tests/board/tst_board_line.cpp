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
    const std::string_view due = pacer.Due(T0 + after);
    return QString::fromLatin1(due.data(), qsizetype(due.size()));
}

}  // namespace

class BoardLineTest : public QObject {
    Q_OBJECT

private slots:
    void SilenceEndsAMessage_data();
    void SilenceEndsAMessage();
    void FramerJoinsBytesUntilSilence();
    void PacerSpacesCharactersAtTheBaudRate();
    void PacerAnswersUnpacedAtOnce();
    void StreamTextCases();
    void StreamScheduleCases();
};

void BoardLineTest::SilenceEndsAMessage_data()
{
    QTest::addColumn<int>("baud");
    QTest::addColumn<int>("microseconds");

    QTest::newRow("300 baud: three characters") << 300 << 100000;
    QTest::newRow("1200 baud: three characters") << 1200 << 25000;
    QTest::newRow("9600 baud: at least 5 ms") << 9600 << 5000;
    QTest::newRow("unknown baud rate: 5 ms") << 0 << 5000;
}

void BoardLineTest::SilenceEndsAMessage()
{
    QFETCH(int, baud);
    QFETCH(int, microseconds);
    QCOMPARE(duration_cast<std::chrono::microseconds>(MessageSilence(baud)).count(), microseconds);
}

void BoardLineTest::FramerJoinsBytesUntilSilence()
{
    MessageFramer framer;
    const auto silence = milliseconds(5);
    framer.Feed("X000", 4, T0);
    framer.Feed("0000", 4, T0 + milliseconds(3));
    QVERIFY(!framer.Take(T0 + milliseconds(7), silence));
    QCOMPARE(framer.EndsAt(silence).value(), T0 + milliseconds(8));
    QCOMPARE(framer.Take(T0 + milliseconds(8), silence).value(), std::string("X0000000"));
    QVERIFY(!framer.Take(T0 + milliseconds(100), silence));

    framer.Feed("M6000000", 8, T0 + milliseconds(20));
    QCOMPARE(framer.Take(T0 + milliseconds(30), silence).value(), std::string("M6000000"));
}

// At 1200 baud a character takes 8.33 ms; each is handed out once it has fully
// "arrived", and an answer queued while another is going out follows it.
void BoardLineTest::PacerSpacesCharactersAtTheBaudRate()
{
    LinePacer pacer;
    pacer.Queue("abcd", T0, 1200);
    pacer.Queue("ef", T0, 1200);
    QCOMPARE(Due(pacer, microseconds(8000)), QString());
    QCOMPARE(Due(pacer, microseconds(8400)), QStringLiteral("a"));
    QCOMPARE(Due(pacer, microseconds(25100)), QStringLiteral("abc"));
    pacer.Taken(2);
    QCOMPARE(Due(pacer, microseconds(25100)), QStringLiteral("c"));
    QCOMPARE(Due(pacer, milliseconds(40)), QStringLiteral("cd"));
    pacer.Taken(2);
    QCOMPARE(Due(pacer, milliseconds(40)), QString());
    QCOMPARE(pacer.NextDueAt().value(), T0 + nanoseconds(8333333) * 5);
    QCOMPARE(Due(pacer, milliseconds(51)), QStringLiteral("ef"));
    pacer.Taken(2);
    QVERIFY(pacer.Empty());
}

void BoardLineTest::PacerAnswersUnpacedAtOnce()
{
    LinePacer pacer;
    pacer.Queue("Read done\r\n", T0 + milliseconds(5), 0);
    QCOMPARE(Due(pacer, milliseconds(4)), QString());
    QCOMPARE(Due(pacer, milliseconds(5)), QStringLiteral("Read done\r\n"));
}

void BoardLineTest::StreamTextCases()
{
    QCOMPARE(QString::fromStdString(StreamText(0, 28, 12)),
             QStringLiteral("00000000 !\"#\r\n00000001 \"#$\r\n"));
    QCOMPARE(QString::fromStdString(StreamText(0, 20, 0)), QStringLiteral("00000000;00000001;00"));
    // Any slice is the same text as the whole stream at that offset.
    const std::string whole = StreamText(0, 5000, 40);
    QCOMPARE(StreamText(1234, 700, 40), whole.substr(1234, 700));
}

void BoardLineTest::StreamScheduleCases()
{
    StreamSchedule schedule(1000, 5);
    QCOMPARE(schedule.Due(T0), 0);  // nothing before the start
    schedule.Start(T0);
    QCOMPARE(schedule.Due(T0 + microseconds(2500)), 2);
    schedule.Taken(2);
    QCOMPARE(schedule.NextDueAt().value(), T0 + milliseconds(3));
    QCOMPARE(schedule.Due(T0 + seconds(1)), 3);  // the rest up to the total
    schedule.Taken(3);
    QVERIFY(schedule.Finished());
    QVERIFY(!schedule.NextDueAt());
}

QTEST_GUILESS_MAIN(BoardLineTest)
#include "tst_board_line.moc"
