// The simulated board's answers, checked message by message and, for the settings,
// through the console's own frame builders and reply places.

#include "board/BoardOptions.h"
#include "board/BoardProtocol.h"
#include "device/Frames.h"
#include "device/ReplyField.h"

#include <QtTest>

using namespace std::chrono;

namespace {

// A fixed moment for the board's clock to start from: 5 March 2024, 08:09:10.
const BoardClock::CivilTime Start = sys_days(year(2024) / March / 5) + hours(8) + minutes(9) + seconds(10);
// The tests pass their moments as T0 or T0 plus an offset, so the answers do not depend on the
// machine's clock or on how long a test runs.
const BoardClock::Instant T0 = BoardClock::Instant() + hours(1000);

// Hands one message to the board and returns its answer as text. The state is changed in place, so
// calls on the same state build on each other. With the default moment the board's clock stands
// still at its start. The view passed on does not own its characters, which is why the bytes are
// kept in a local variable until the call is over.
QString Ask(BoardState &state, const QString &message, BoardClock::Instant now = T0)
{
    const QByteArray bytes = message.toLatin1();
    return QString::fromLatin1(
        BoardReply(state, std::string_view(bytes.constData(), std::size_t(bytes.size())), now));
}

}  // namespace

// Apart from the option tests, these drive a BoardState through Ask, with a new state for each
// test or row, so nothing set in one carries over to another. Frames are written out by hand where
// the format itself is checked, and built by the console's own functions where both sides have to
// agree.
class BoardProtocolTest : public QObject {
    Q_OBJECT

private slots:
    void Replies_data();
    void Replies();
    void ReadBackGivesWhatWasApplied_data();
    void ReadBackGivesWhatWasApplied();
    void ClockRunsFromWhatWasSet();
    void MotionAndModeAreKept();
    void Options_data();
    void Options();
};

void BoardProtocolTest::Replies_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("reply");

    QTest::newRow("connect frame greets") << "X0000000"
                                          << "Vantrelo board v1.1 ready\r\n";
    QTest::newRow("driving tab") << "M6000000"
                                 << "Driving mode\r\n";
    QTest::newRow("unknown mode") << "M3000000"
                                  << "ERR unknown mode: 3\r\n";
    QTest::newRow("forward at 5") << "F5000000"
                                  << "Forward at speed 5\r\n";
    QTest::newRow("backward at 3") << "B3000000"
                                   << "Backward at speed 3\r\n";
    // The second digit of the speed makes the frame nine characters long instead of eight, and the
    // board must read 10 and not 1.
    QTest::newRow("two-digit speed, nine characters") << "R10000000"
                                                      << "Right at speed 10\r\n";
    QTest::newRow("stop") << "S0000000"
                          << "Stopped\r\n";
    QTest::newRow("flag written") << "E0052010"
                                  << "OK\r\n";
    // The frame is E, the address 0050 and the data 011. The address is known, so the error
    // concerns the data and quotes the whole frame.
    QTest::newRow("flag data neither 010 nor 000") << "E0050011"
                                                   << "ERR bad data: E0050011\r\n";
    QTest::newRow("write to an unknown address") << "E0060010"
                                                 << "ERR unknown address: 0060\r\n";
    // Looks like a flag write, but this address and data close an Apply and get an answer of their
    // own instead of OK.
    QTest::newRow("apply end") << "E0001AA0"
                               << "Settings saved\r\n";
    // Hour 07 and minute 30 follow the letter, and the last digit 1 switches the alarm on.
    QTest::newRow("alarm") << "W0730001"
                           << "Alarm 07:30 on\r\n";
    QTest::newRow("alarm hour 24") << "W2400000"
                                   << "ERR bad alarm: W2400000\r\n";
    QTest::newRow("date") << "D0102070"
                          << "Date 01/02/07\r\n";
    // Day 31 and month 02 are each in range, so the day has to be checked against its month.
    QTest::newRow("31 February") << "D3102070"
                                 << "ERR bad date: D3102070\r\n";
    QTest::newRow("time") << "T1230000"
                          << "Time 12:30:00\r\n";
    QTest::newRow("minute 60") << "T1260000"
                               << "ERR bad time: T1260000\r\n";
    // Address queries are answered with a bare line feed, while the text answers end in a carriage
    // return and a line feed. The reply places are counted from the end, so the difference
    // matters.
    QTest::newRow("flag query, nothing set") << "C0053000"
                                             << "0053:0\n";
    QTest::newRow("alarm query, nothing set") << "C0101000"
                                              << "0101:00\n";
    QTest::newRow("query of an unknown address") << "C0099000"
                                                 << "ERR unknown address: 0099\r\n";
    // The small d asks and the capital D sets, so the case of a frame's letter must be kept,
    // unlike that of the word "version".
    QTest::newRow("date query") << "d0000000"
                                << "05/03/24\r\n";
    QTest::newRow("time query") << "t0000000"
                                << "08:09:10\r\n";
    QTest::newRow("read-back end") << "C0071000"
                                   << "Read done\r\n";
    // One message may hold several frames; they are answered in order and the replies are joined.
    QTest::newRow("two frames back to back") << "X0000000M6000000"
                                             << "Vantrelo board v1.1 ready\r\nDriving mode\r\n";
    QTest::newRow("frame with a terminal's line end") << "X0000000\r\n"
                                                      << "Vantrelo board v1.1 ready\r\n";
    QTest::newRow("version, any case") << "Version"
                                       << "Vantrelo board v1.1\r\n";
    // Without its hour and minute the frame is too short to take apart, so it is reported as a bad
    // frame and not as a bad alarm.
    QTest::newRow("alarm frame from empty fields") << "W000"
                                                   << "ERR bad frame: W000\r\n";
    QTest::newRow("date frame from empty fields") << "D0"
                                                  << "ERR bad frame: D0\r\n";
    QTest::newRow("unknown text") << "xyz"
                                  << "ERR unknown command: xyz\r\n";
    // The literal is split because b is a hexadecimal digit: written in one piece, \x01b would be
    // read as a single character.
    QTest::newRow("control characters shown as ?") << "a\x01"
                                                      "b"
                                                   << "ERR unknown command: a?b\r\n";
    QTest::newRow("blank message gets no answer") << " \r\n"
                                                  << "";
}

void BoardProtocolTest::Replies()
{
    QFETCH(QString, message);
    QFETCH(QString, reply);
    BoardState state(Start, T0);
    QCOMPARE(Ask(state, message), reply);
}

void BoardProtocolTest::ReadBackGivesWhatWasApplied_data()
{
    QTest::addColumn<QList<bool>>("flags");  // lamp, modality, crash, explorer
    QTest::addColumn<QStringList>("alarm");  // hour, minute
    QTest::addColumn<bool>("alarmOn");
    QTest::addColumn<QStringList>("date");  // day, month, year
    QTest::addColumn<QStringList>("time");  // hour, minute, second

    QTest::newRow("all ticked") << QList<bool>{true, true, true, true} << QStringList{"07", "30"} << true
                                << QStringList{"01", "02", "07"} << QStringList{"12", "30", "00"};
    // 29 February exists in 2024 because it is a leap year. The time is the day's last second, so
    // the values only read back unchanged because the board's clock does not move during the test.
    QTest::newRow("none ticked, last minute of a leap day")
        << QList<bool>{false, false, false, false} << QStringList{"23", "59"} << false
        << QStringList{"29", "02", "24"} << QStringList{"23", "59", "59"};
    QTest::newRow("mixed") << QList<bool>{true, false, false, true} << QStringList{"00", "05"} << true
                           << QStringList{"31", "12", "99"} << QStringList{"00", "00", "01"};
}

// Apply's frames, then the read-back's queries at the same moment: every value
// lands where the console reads it.
void BoardProtocolTest::ReadBackGivesWhatWasApplied()
{
    QFETCH(QList<bool>, flags);
    QFETCH(QStringList, alarm);
    QFETCH(bool, alarmOn);
    QFETCH(QStringList, date);
    QFETCH(QStringList, time);

    // The order must match the flags column, since one index is used for both.
    const char *flagAddresses[] = {SettingAddress::LampBeep, SettingAddress::ModalityBeep,
                                   SettingAddress::CrashBeep, SettingAddress::Explorer};
    BoardState state(Start, T0);
    for (int i = 0; i < 4; ++i)
        QCOMPARE(Ask(state, SettingWriteFrame(flagAddresses[i], flags[i])), QStringLiteral("OK\r\n"));
    // Only the start of these answers is checked, enough to tell an accepted frame from an error.
    QVERIFY(Ask(state, AlarmFrame(alarm[0], alarm[1], alarmOn)).startsWith("Alarm "));
    QVERIFY(Ask(state, DateFrame(date[0], date[1], date[2])).startsWith("Date "));
    QVERIFY(Ask(state, TimeFrame(time[0], time[1], time[2])).startsWith("Time "));
    QCOMPARE(Ask(state, Frames::ApplyEnd), QStringLiteral("Settings saved\r\n"));

    for (int i = 0; i < 4; ++i) {
        // The place is counted from the end of the reply: in "0053:0\n" the line feed is first and
        // the digit second, so 2, 1 picks the digit.
        const QString field = ReplyField(Ask(state, SettingQueryFrame(flagAddresses[i])), 2, 1);
        QCOMPARE(ReplyFlagTicked(field), flags[i]);
    }
    // Two digits and the line feed make the value start third from the end, as in "0100:07\n".
    QCOMPARE(ReplyField(Ask(state, SettingQueryFrame(SettingAddress::AlarmLeft)), 3, 2), alarm[0]);
    QCOMPARE(ReplyField(Ask(state, SettingQueryFrame(SettingAddress::AlarmRight)), 3, 2), alarm[1]);
    QCOMPARE(ReplyFlagTicked(ReplyField(Ask(state, SettingQueryFrame(SettingAddress::AlarmOn)), 2, 1)),
             alarmOn);
    const QString dateReply = Ask(state, Frames::DateQuery);
    // In "01/02/07\r\n" the day starts 10 from the end, the month 7 and the year 4. The outer
    // parentheses keep the commas in the braces from being taken as separators of the macro's
    // arguments.
    QCOMPARE(
        (QStringList{ReplyField(dateReply, 10, 2), ReplyField(dateReply, 7, 2), ReplyField(dateReply, 4, 2)}),
        date);
    const QString timeReply = Ask(state, Frames::TimeQuery);
    QCOMPARE(
        (QStringList{ReplyField(timeReply, 10, 2), ReplyField(timeReply, 7, 2), ReplyField(timeReply, 4, 2)}),
        time);
}

void BoardProtocolTest::ClockRunsFromWhatWasSet()
{
    BoardState state(Start, T0);
    Ask(state, "D3112990");
    Ask(state, "T2359590");
    // Past midnight of the last day of the century: day, month and year roll over.
    QCOMPARE(Ask(state, "t0000000", T0 + seconds(2)), QStringLiteral("00:00:01\r\n"));
    // The two-digit year goes from 99 to 00.
    QCOMPARE(Ask(state, "d0000000", T0 + seconds(2)), QStringLiteral("01/01/00\r\n"));

    // Setting the date keeps the time of day running, and the other way round.
    Ask(state, "T1000000", T0 + seconds(10));
    // The time was set to 10:00:00 at 10 seconds, so it is 10:01:00 when the date changes at 70
    // seconds, and 10:01:01 one second later.
    Ask(state, "D1506240", T0 + seconds(70));
    QCOMPARE(Ask(state, "t0000000", T0 + seconds(71)), QStringLiteral("10:01:01\r\n"));
    Ask(state, "T0800000", T0 + seconds(80));
    QCOMPARE(Ask(state, "d0000000", T0 + seconds(80)), QStringLiteral("15/06/24\r\n"));
}

void BoardProtocolTest::MotionAndModeAreKept()
{
    BoardState state(Start, T0);
    QVERIFY(Ask(state, "status").startsWith("mode standby, direction stopped, speed 0\r\n"));
    Ask(state, "M6000000");
    Ask(state, "F5000000");
    // A later motion frame replaces both direction and speed, so the status shows left at 3 and
    // nothing of forward at 5.
    Ask(state, "L3000000");
    Ask(state, "E0051010");
    Ask(state, "W0645001");
    const QString status = Ask(state, "status");
    QVERIFY2(status.startsWith("mode driving, direction left, speed 3\r\n"), qPrintable(status));
    QVERIFY2(status.contains("flags 0050=0 0051=1 0052=0 0053=0\r\n"), qPrintable(status));
    QVERIFY2(status.contains("alarm 06:45 on\r\n"), qPrintable(status));
    QVERIFY2(status.contains("date 05/03/24, time 08:09:10\r\n"), qPrintable(status));
    // A rejected frame changes nothing.
    Ask(state, "E0051012");
    // Still the 1 written by E0051010, because the data 012 was refused.
    QCOMPARE(ReplyField(Ask(state, "C0051000"), 2, 1), QStringLiteral("1"));
}

// In rows that expect an error, the port, latency and pace are mere fillers, as Options compares
// them only after a successful parse.
void BoardProtocolTest::Options_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("error");
    QTest::addColumn<int>("port");
    QTest::addColumn<int>("latencyMs");
    QTest::addColumn<bool>("pace");

    // Port 0 is refused on the command line, so as a default it can be told apart from a port that
    // was given.
    QTest::newRow("defaults") << QStringList{} << "" << 0 << 5 << true;
    QTest::newRow("port, latency, no pacing")
        << QStringList{"--port", "1", "--latency", "0", "--no-pace"} << "" << 1 << 0 << false;
    QTest::newRow("port 0") << QStringList{"--port", "0"}
                            << "--port takes a whole number from 1 to 99, not \"0\"" << 0 << 0 << false;
    QTest::newRow("value missing") << QStringList{"--late"} << "--late needs a value" << 0 << 0 << false;
    // The whole value has to be a number; the leading 5 is not taken on its own.
    QTest::newRow("not a number") << QStringList{"--stream", "5k"}
                                  << "--stream takes a whole number from 0 to 1000000000, not \"5k\"" << 0
                                  << 0 << false;
    QTest::newRow("split without its milliseconds")
        << QStringList{"--split", "d0000000"}
        << "--split takes FRAME:MS, a frame or its first characters and a whole number of milliseconds "
           "from 0 to 600000, not \"d0000000\""
        << 0 << 0 << false;
    QTest::newRow("drop of no frame")
        << QStringList{"--drop", ""} << "--drop takes a frame or its first characters, not \"\"" << 0 << 0
        << false;
    QTest::newRow("unknown option") << QStringList{"--fast"} << "unknown option \"--fast\"" << 0 << 0
                                    << false;
}

void BoardProtocolTest::Options()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, error);
    // Holds the text that the pointers in argv lead to, so it must stay unchanged until the parse
    // is over. The program's name comes first, as in a real argument list.
    std::vector<QByteArray> bytes{"vantrelo-board"};
    for (const QString &argument : arguments)
        bytes.push_back(argument.toLatin1());
    std::vector<const char *> argv;
    for (const QByteArray &argument : bytes)
        argv.push_back(argument.constData());

    std::string reason;
    const auto options = ParseBoardOptions(int(argv.size()), argv.data(), reason);
    QCOMPARE(QString::fromStdString(reason), error);
    // A parse gives either options or a reason, never both and never neither.
    QCOMPARE(options.has_value(), error.isEmpty());
    if (options) {
        // QTEST compares with the column of that name in the current row, so the names must match
        // those in Options_data.
        QTEST(options->port, "port");
        QTEST(options->latencyMs, "latencyMs");
        QTEST(options->pace, "pace");
    }
}

QTEST_GUILESS_MAIN(BoardProtocolTest)
#include "tst_board_protocol.moc"
