#include "device/Pacing.h"
#include "device/ReadBack.h"
#include "serial/SerialPort.h"
#include "tests/support/BoardLine.h"
#include "tests/support/ScriptedBoard.h"
#include "tests/support/SerialLine.h"

#include <QHash>
#include <QTest>

#include <thread>

using enum SerialCode;

namespace {

const QByteArrayList Queries = {"C0050000", "C0051000", "C0052000", "C0053000", "C0100000",
                                "C0101000", "C0102000", "d0000000", "t0000000"};
const QByteArrayList FlagQueries = {"C0050000", "C0051000", "C0052000", "C0053000", "C0102000"};
const QByteArrayList ValueQueries = {"C0100000", "C0101000", "d0000000", "t0000000"};

QByteArray EveryFrameOfOneReadBack()
{
    return Queries.join() + "C0071000";
}

// Values no reply below gives, so that every value a read-back sets shows.
BoardSettings Filled(bool ticked)
{
    const QString zz = QStringLiteral("zz");
    return {ticked, ticked, ticked, ticked, zz, zz, ticked, zz, zz, zz, zz, zz, zz, 0, {}, {}};
}

QList<bool> Flags(const BoardSettings &s)
{
    return {s.lampBeep, s.modalityBeep, s.crashBeep, s.explorer, s.alarmOn};
}

// Each of the thirteen values as read: "1" or "0" for a flag, the text of a
// field, "?" for a value left unknown.
QStringList Shown(const BoardSettings &s)
{
    const auto flag = [](bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); };
    const QStringList values{flag(s.lampBeep),  flag(s.modalityBeep),
                             flag(s.crashBeep), flag(s.explorer),
                             s.alarmHours,      s.alarmMinutes,
                             flag(s.alarmOn),   s.day,
                             s.month,           s.year,
                             s.hours,           s.minutes,
                             s.seconds};
    QStringList shown;
    for (int i = 0; i < SettingFieldCount; ++i)
        shown << (s.IsUnknown(SettingField(i)) ? QStringLiteral("?") : values[i]);
    return shown;
}

const QStringList AllUnknown(SettingFieldCount, QStringLiteral("?"));

// An open line at 115200 with a pause of three units (about 66 ms), long enough
// for a scripted reply to be waiting when the read-back looks.
struct BoardOnLine {
    SerialLine line;
    ScriptedBoard board{line.peer};
    static constexpr std::int32_t Factor = 3;
    static constexpr int Baud = 115200;

    static std::chrono::milliseconds Pause()
    {
        return std::chrono::ceil<std::chrono::milliseconds>(PauseLengthFor(Factor, Baud).length);
    }

    BoardOnLine()
    {
        if (line.port.SetSettings(QByteArray::number(Baud).append(",n,8,1").toStdString()) != Ok
            || line.port.SetPortOpen(true) != Ok)
            qFatal("the test line does not open");
    }

    // A reply for the script; an empty one keeps the board quiet for that frame.
    void Reply(const QByteArray &frame, const QByteArray &answer)
    {
        scripted << frame;
        board.Reply(frame, answer);
    }
    void ReplyLate(const QByteArray &frame, const QByteArray &early, const QByteArray &late,
                   std::chrono::milliseconds after)
    {
        scripted << frame;
        board.ReplyLate(frame, early, late, after);
    }
    // Starts the board with every query the test left out answered in its form,
    // so that only the replies a test is about are missing.
    void Start()
    {
        const QHash<QByteArray, QByteArray> plain{
            {"C0050000", "0;"}, {"C0051000", "0;"},         {"C0052000", "0;"},
            {"C0053000", "0;"}, {"C0100000", "00;"},        {"C0101000", "00;"},
            {"C0102000", "0;"}, {"d0000000", "01/01/00;."}, {"t0000000", "00:00:00;."}};
        for (auto reply = plain.begin(); reply != plain.end(); ++reply) {
            if (!scripted.contains(reply.key()))
                board.Reply(reply.key(), reply.value());
        }
        board.Start();
    }

    QByteArrayList scripted;
};

}  // namespace

// The settings read-back as a plain function over an open line, with a scripted
// board on a pseudo-terminal: the frames it sends and the settings it returns.
class ReadBackTest : public QObject {
    Q_OBJECT
private slots:
    void ReadsEverySetting();
    void EachFlagQueryGivesItsFlag_data();
    void EachFlagQueryGivesItsFlag();
    void FlagReplies_data();
    void FlagReplies();
    void ValueReplies_data();
    void ValueReplies();
    void EveryReplyEmpty();
    void LateReplyWithinOneMorePauseLandsInItsOwnStep();
    void ReplyOutsideThePause_data();
    void ReplyOutsideThePause();
    void FailingStepKeepsWhatWasRead_data();
    void FailingStepKeepsWhatWasRead();
    void ClosedPortFailsAtOnce();
    void SlowNetworkServerNeverShiftsAReply_data();
    void SlowNetworkServerNeverShiftsAReply();
};

void ReadBackTest::ReadsEverySetting()
{
    BoardOnLine b;
    ScriptKnownSettings(b.board);
    b.board.Reply("C0071000", "done");
    b.board.Start();
    BoardSettings settings = Filled(false);

    QCOMPARE(ReadBoardSettings(b.line.port, b.Factor, settings), Ok);

    QCOMPARE(Shown(settings),
             (QStringList{"1", "0", "1", "0", "07", "45", "1", "21", "12", "24", "08", "30", "15"}));
    QVERIFY(!settings.AnyUnknown());
    // The date and time run on as a clock from the moments their replies came.
    QVERIFY(settings.dateAt && settings.timeAt && *settings.dateAt <= *settings.timeAt);
    QTRY_COMPARE(b.board.Received(), EveryFrameOfOneReadBack());
    // The end frame's answer is left waiting for the receive poll, one character a read.
    QCOMPARE(b.line.port.InputLen(), std::int16_t(1));
    QCOMPARE(CollectInput(b.line.port, 4), QByteArray("done"));
}

void ReadBackTest::EachFlagQueryGivesItsFlag_data()
{
    QTest::addColumn<QByteArray>("query");
    QTest::addColumn<int>("flag");  // index into Flags()

    QTest::newRow("lamp beep at 0050") << QByteArray("C0050000") << 0;
    QTest::newRow("modality beep at 0051") << QByteArray("C0051000") << 1;
    QTest::newRow("crash beep at 0052") << QByteArray("C0052000") << 2;
    QTest::newRow("explorer at 0053") << QByteArray("C0053000") << 3;
    QTest::newRow("alarm on at 0102") << QByteArray("C0102000") << 4;
}

void ReadBackTest::EachFlagQueryGivesItsFlag()
{
    QFETCH(QByteArray, query);
    QFETCH(int, flag);

    BoardOnLine b;
    for (const QByteArray &flagQuery : FlagQueries)
        b.Reply(flagQuery, flagQuery == query ? "1;" : "0;");
    b.Start();
    BoardSettings settings;

    QCOMPARE(ReadBoardSettings(b.line.port, b.Factor, settings), Ok);

    QList<bool> expected(5, false);
    expected[flag] = true;
    QCOMPARE(Flags(settings), expected);
}

void ReadBackTest::FlagReplies_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("flag");  // as Shown() gives it

    QTest::newRow("just 1") << QByteArray("1") << "1";
    QTest::newRow("1 then 0") << QByteArray("10") << "1";
    QTest::newRow("1 then 1") << QByteArray("11") << "1";
    QTest::newRow("1 amid other characters") << QByteArray("x1y") << "1";
    QTest::newRow("just 0") << QByteArray("0") << "0";
    QTest::newRow("1 in the last place") << QByteArray("01") << "0";
    QTest::newRow("missing reply is unknown") << QByteArray() << "?";
    QTest::newRow("garbled flag is unknown") << QByteArray("x;") << "?";
    QTest::newRow("a digit other than 0 or 1 is unknown") << QByteArray("5;") << "?";
}

// The same reply to all five flag queries; the flags start the other way round.
void ReadBackTest::FlagReplies()
{
    QFETCH(QByteArray, reply);
    QFETCH(QString, flag);

    BoardOnLine b;
    for (const QByteArray &flagQuery : FlagQueries)
        b.Reply(flagQuery, reply);
    b.Start();
    BoardSettings settings = Filled(flag != QLatin1String("1"));

    QCOMPARE(ReadBoardSettings(b.line.port, b.Factor, settings), Ok);

    const QStringList shown = Shown(settings);
    QCOMPARE((QStringList{shown[0], shown[1], shown[2], shown[3], shown[6]}), QStringList(5, flag));
    // An unknown flag is never left ticked.
    if (flag == QLatin1String("?"))
        QCOMPARE(Flags(settings), QList<bool>(5, false));
}

void ReadBackTest::ValueReplies_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("alarm");
    QTest::addColumn<QStringList>("three");  // first, second, third

    QTest::newRow("ten characters") << QByteArray("0123456789") << "78" << QStringList{"01", "34", "67"};
    QTest::newRow("five characters overlap") << QByteArray("12345") << "34" << QStringList{"12", "12", "23"};
    QTest::newRow("four characters") << QByteArray("7890") << "89" << QStringList{"78", "78", "78"};
    QTest::newRow("longer reply counts from its end")
        << QByteArray("junk0123456789") << "78" << QStringList{"01", "34", "67"};
    QTest::newRow("one character is unknown") << QByteArray("5") << "?" << QStringList{"?", "?", "?"};
    QTest::newRow("garbled date is unknown whole")
        << QByteArray("21/12/2x;.") << "?" << QStringList{"?", "?", "?"};
    QTest::newRow("letters at the value places are unknown")
        << QByteArray("ab/cd/ef;.") << "?" << QStringList{"?", "?", "?"};
    QTest::newRow("a blank in a value is unknown")
        << QByteArray("21/ 2/24;.") << "?" << QStringList{"?", "?", "?"};
}

// The same reply to both alarm queries and to the date and time queries.
void ReadBackTest::ValueReplies()
{
    QFETCH(QByteArray, reply);
    QFETCH(QString, alarm);
    QFETCH(QStringList, three);

    BoardOnLine b;
    for (const QByteArray &valueQuery : ValueQueries)
        b.Reply(valueQuery, reply);
    b.Start();
    BoardSettings settings = Filled(false);

    QCOMPARE(ReadBoardSettings(b.line.port, b.Factor, settings), Ok);

    const QStringList shown = Shown(settings);
    QCOMPARE(shown[4], alarm);
    QCOMPARE(shown[5], alarm);
    QCOMPARE(shown.mid(7, 3), three);
    QCOMPARE(shown.mid(10, 3), three);
    // An unknown value is empty, never a part of the reply.
    if (three.front() == QLatin1String("?")) {
        QCOMPARE((QStringList{settings.alarmHours, settings.day, settings.hours}), QStringList(3, QString()));
        QVERIFY(!settings.dateAt && !settings.timeAt);
    }
}

void ReadBackTest::EveryReplyEmpty()
{
    BoardOnLine b;
    b.board.Start();
    BoardSettings settings = Filled(true);

    QCOMPARE(ReadBoardSettings(b.line.port, b.Factor, settings), Ok);

    QCOMPARE(Shown(settings), AllUnknown);
    QCOMPARE(Flags(settings), QList<bool>(5, false));
    QCOMPARE(settings.alarmHours + settings.day + settings.seconds, QString());
    QCOMPARE(b.line.port.InputLen(), std::int16_t(1));
    QTRY_COMPARE(b.board.Received(), EveryFrameOfOneReadBack());
}

void ReadBackTest::LateReplyWithinOneMorePauseLandsInItsOwnStep()
{
    // The first reply begins only half a pause after its step's pause has ended:
    // the step waits for it, and the second query goes out after it.
    BoardOnLine b;
    ScriptedBoard &board = b.board;
    b.ReplyLate("C0050000", {}, "1a", b.Pause() + b.Pause() / 2);
    b.Reply("C0051000", "0b");
    b.Reply("C0052000", "1c");
    b.Start();
    BoardSettings settings = Filled(false);

    QCOMPARE(ReadBoardSettings(b.line.port, b.Factor, settings), Ok);

    QVERIFY(settings.lampBeep);  // "1a", in its own step
    QVERIFY(!settings.modalityBeep);  // "0b", with nothing of "1a" in front
    QVERIFY(settings.crashBeep);
    QTRY_COMPARE(board.Received(), EveryFrameOfOneReadBack());
    QCOMPARE(CollectInput(b.line.port, 1, 100), QByteArray());
}

void ReadBackTest::ReplyOutsideThePause_data()
{
    QTest::addColumn<bool>("answers");
    QTest::addColumn<QByteArray>("early");  // sent as soon as the date query has come
    QTest::addColumn<QByteArray>("late");
    QTest::addColumn<int>("afterPause");  // ms after the pause that the late part goes
    QTest::addColumn<QStringList>("date");

    const int halfPause = int(BoardOnLine::Pause().count() / 2);
    const QStringList date{"21", "12", "24"};
    QTest::newRow("reply split across the pause")
        << true << QByteArray("21/12") << QByteArray("/24;.") << 1 << date;
    QTest::newRow("reply begun late, within one more pause")
        << true << QByteArray() << QByteArray("21/12/24;.") << halfPause << date;
    QTest::newRow("reply missing") << false << QByteArray() << QByteArray() << 0
                                   << QStringList{"?", "?", "?"};
}

// The date reply off its time, the time reply at once: each lands in its own step.
void ReadBackTest::ReplyOutsideThePause()
{
    QFETCH(bool, answers);
    QFETCH(QByteArray, early);
    QFETCH(QByteArray, late);
    QFETCH(int, afterPause);
    QFETCH(QStringList, date);

    BoardOnLine b;
    if (answers)
        b.ReplyLate("d0000000", early, late, b.Pause() + std::chrono::milliseconds(afterPause));
    else
        b.Reply("d0000000", {});
    b.Reply("t0000000", "08:30:15;.");
    b.Start();
    BoardSettings settings = Filled(false);

    QCOMPARE(ReadBoardSettings(b.line.port, b.Factor, settings), Ok);

    QCOMPARE(Shown(settings).mid(7, 3), date);
    QCOMPARE(Shown(settings).mid(10, 3), (QStringList{"08", "30", "15"}));
    QTRY_COMPARE(b.board.Received(), EveryFrameOfOneReadBack());
    QCOMPARE(CollectInput(b.line.port, 1, 100), QByteArray());
}

void ReadBackTest::FailingStepKeepsWhatWasRead_data()
{
    QTest::addColumn<QByteArray>("lastFrame");  // empty: gone before the first query
    QTest::addColumn<QByteArray>("sent");

    QTest::newRow("line gone before the first query") << QByteArray() << QByteArray();
    QTest::newRow("line gone after the third query") << QByteArray("C0052000") << Queries.mid(0, 3).join();
}

// A line that goes away mid-sequence: the read stops with the failing code, the
// values read so far are in, the rest unknown (not what the settings held),
// single-character reads again.
void ReadBackTest::FailingStepKeepsWhatWasRead()
{
    QFETCH(QByteArray, lastFrame);
    QFETCH(QByteArray, sent);

    BoardOnLine b;
    b.board.Reply("C0050000", "1;");
    b.board.Reply("C0051000", "1;");
    b.board.Reply("C0052000", "0;");
    if (lastFrame.isEmpty())
        b.line.peer.HangUp();
    else
        b.board.HangUpAfter(lastFrame);
    b.board.Start();
    BoardSettings settings = Filled(false);
    settings.crashBeep = true;

    const SerialCode code = ReadBoardSettings(b.line.port, b.Factor, settings);

    QCOMPARE(code, LineHungUp);
    QCOMPARE(b.line.port.InputLen(), std::int16_t(1));
    QStringList expected = AllUnknown;
    if (!lastFrame.isEmpty()) {
        expected[0] = "1";
        expected[1] = "1";
        // The third answer may be read, or go with the line that hangs up right
        // after it; never anything else.
        if (Shown(settings)[2] == QLatin1String("0"))
            expected[2] = "0";
    }
    QCOMPARE(Shown(settings), expected);
    QCOMPARE(b.board.Received(), sent);
}

void ReadBackTest::ClosedPortFailsAtOnce()
{
    SerialLine line;
    BoardSettings settings = Filled(true);

    QCOMPARE(ReadBoardSettings(line.port, 1, settings), PortNotOpen);

    QCOMPARE(Shown(settings), AllUnknown);
    QCOMPARE(line.peer.ReceiveAll(), QByteArray());
}

void ReadBackTest::SlowNetworkServerNeverShiftsAReply_data()
{
    QTest::addColumn<int>("stallAfterMs");  // from the start of the read-back
    QTest::addColumn<int>("stallMs");

    QTest::newRow("server stalls briefly, within one more pause") << 100 << 40;
    QTest::newRow("server stalls before the first reply") << 0 << 300;
    QTest::newRow("server stalls mid-way, longer than a step waits") << 200 << 300;
    QTest::newRow("server stalls twice as long as the read-back") << 50 << 1500;
}

// The board behind ser2net, whose process is stopped for a while during the
// read-back: a reply held up lands in its own step or leaves its values unknown,
// and never shows in another value's place.
void ReadBackTest::SlowNetworkServerNeverShiftsAReply()
{
    QFETCH(int, stallAfterMs);
    QFETCH(int, stallMs);

    BoardLine line(Carrier::Rfc2217);
    QString why;
    QVERIFY2(line.IsReady(why), qPrintable(why));
    QCOMPARE(line.port.SetSettings("115200,n,8,1"), Ok);
    QCOMPARE(line.port.SetPortOpen(true), Ok);
    ScriptedBoard board(line.board);
    ScriptKnownSettings(board);
    board.Start();
    const QStringList held{"1", "0", "1", "0", "07", "45", "1", "21", "12", "24", "08", "30", "15"};

    BoardSettings settings;
    std::thread stall([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(stallAfterMs));
        line.WhileServerStalls(std::chrono::milliseconds(stallMs), std::this_thread::yield);
    });
    const SerialCode code = ReadBoardSettings(line.port, BoardOnLine::Factor, settings);
    stall.join();

    QCOMPARE(code, Ok);
    const QStringList shown = Shown(settings);
    for (int i = 0; i < SettingFieldCount; ++i) {
        QVERIFY2(shown[i] == held[i] || shown[i] == QLatin1String("?"),
                 qPrintable(QStringLiteral("value %1 shows \"%2\", the board holds \"%3\"")
                                .arg(i)
                                .arg(shown[i], held[i])));
    }
}

QTEST_GUILESS_MAIN(ReadBackTest)
#include "tst_read_back.moc"
