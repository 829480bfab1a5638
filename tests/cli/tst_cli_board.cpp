/*
 * Runs the command-line tool against a simulated board and checks its output, errors and exit
 * status, in several tests reading the board again to see what it really holds. Each test first
 * builds the port links and puts a board on one of them, because the tool finds its ports through
 * the environment it inherits. Frames given to Talk set the board up without the tool. A new tool
 * process serves each command, so a value carried from one command to the next lives in the board.
 */
#include "settings/SettingsRecords.h"
#include "tests/cli/CliRun.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTest>

// vantrelo-cli as a process against the simulated board: reading a prepared
// board, apply then read, the defaults from the settings file, a board that says
// nothing, and send.
class CliBoardTest : public QObject {
    Q_OBJECT
private slots:
    void ReadsAPreparedBoard();
    void ApplyChangesWhatItNamesAndKeepsTheRest();
    void ApplyNowSetsTheBoardClock();
    void DefaultsFromTheSettingsFile();
    void BoardFaultsAreNeverShownAsValues_data();
    void BoardFaultsAreNeverShownAsValues();
    void BoardFarLaterThanThePauseNeverShowsAnotherValue_data();
    void BoardFarLaterThanThePauseNeverShowsAnotherValue();
    void SendPrintsTheAnswer_data();
    void SendPrintsTheAnswer();
    void SendReadsAnAnswerToItsEndAndLeavesNothing();
    void SilentBoardIsToldOnStandardError_data();
    void SilentBoardIsToldOnStandardError();
};

namespace {

// The board runs as a process of its own, whose answers must be in before each
// pause ends also on a loaded machine: a pause of three units (about 66 ms).
constexpr int BoardDelay = 3;
// The pause at that factor on the test line, about 66 ms.
constexpr int BoardPauseMs = 66;

// The options go at the end, after the command and its own arguments. No port is named here, so a
// test that gives none relies on the tool's default, Comm1.
QStringList WithLine(const QStringList &args)
{
    return args + QStringList{"--line", "115200,N,8,1", "--delay", QString::number(BoardDelay)};
}

// Reads the board on Comm1 into a JSON object. A failed read gives an empty object after a
// warning; a key looked up in it is undefined and equals no expected value, so the caller's
// comparisons fail.
QJsonObject ReadJson(const QString &workingDirectory)
{
    const CliResult read = RunCli(WithLine({"read", "--json", "--port", "1"}), workingDirectory);
    if (!read.finished || read.exitCode != 0) {
        qWarning("read --json: %d %s", read.exitCode, read.err.constData());
        return {};
    }
    return QJsonDocument::fromJson(read.out).object();
}

// The board's clock, as the read gives it, and the year as the board keeps it.
QDateTime BoardClock(const QJsonObject &read)
{
    // For example 24/12/26 is parsed as 1926 and moved to 2026. A null date or time becomes an
    // empty string, which does not parse, and the result stays invalid after addYears, so callers
    // check isValid first.
    return QDateTime::fromString(read.value("date").toString() + ' ' + read.value("time").toString(),
                                 QStringLiteral("dd/MM/yy HH:mm:ss"))
        .addYears(100);  // two-digit years read as 19YY
}

}  // namespace

void CliBoardTest::ReadsAPreparedBoard()
{
    PortLinks links;
    SimulatedBoard board(links, 1);
    QVERIFY(board.IsValid());
    // Modality beep and explorer go on, the alarm to 06:45 and on, then the date and the time are
    // set. Lamp beep and crash beep stay off, so the read must tell the two states apart.
    const QList<QByteArray> answers
        = board.Talk({"E0051010", "E0053010", "W0645001", "D2412260", "T1230000"});
    QCOMPARE(answers.size(), 5);
    QCOMPARE(answers.last(), QByteArray("Time 12:30:00\r\n"));
    QTemporaryDir work;

    const CliResult read = RunCli(WithLine({"read"}), work.path());
    QVERIFY(read.finished);
    QCOMPARE(read.exitCode, 0);
    QVERIFY(read.err.isEmpty());
    const QList<QByteArray> lines = read.out.split('\n');
    QCOMPARE(lines.size(), 9);  // eight lines and the end
    QCOMPARE(lines.mid(0, 7),
             (QList<QByteArray>{"lamp-beep: off", "modality-beep: on", "crash-beep: off", "explorer: on",
                                "alarm: 06:45", "alarm-on: on", "date: 24/12/26"}));
    // The clock runs on after it is set, so the last digit is left open: 12:30:00 to 12:30:09
    // pass.
    QVERIFY2(lines[7].startsWith("time: 12:30:0"), lines[7].constData());

    const QJsonObject json = ReadJson(work.path());
    QCOMPARE(json.value("lampBeep"), QJsonValue(false));
    QCOMPARE(json.value("modalityBeep"), QJsonValue(true));
    QCOMPARE(json.value("crashBeep"), QJsonValue(false));
    QCOMPARE(json.value("explorer"), QJsonValue(true));
    QCOMPARE(json.value("alarm"), QJsonValue("06:45"));
    QCOMPARE(json.value("alarmOn"), QJsonValue(true));
    QCOMPARE(json.value("date"), QJsonValue("24/12/26"));
    QVERIFY(json.value("time").toString().startsWith("12:30:0"));

    // Nothing was created in the working folder.
    QCOMPARE(QDir(work.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
}

void CliBoardTest::ApplyChangesWhatItNamesAndKeepsTheRest()
{
    PortLinks links;
    SimulatedBoard board(links, 1);
    QVERIFY(board.IsValid());
    QTemporaryDir work;

    CliResult apply = RunCli(WithLine({"apply", "--lamp-beep", "on", "--alarm", "7:30", "--alarm-on", "on"}),
                             work.path());
    QCOMPARE(apply.exitCode, 0);
    QVERIFY(apply.out.isEmpty() && apply.err.isEmpty());
    // A new process does the reading, so these are the values the board stored and not what apply
    // was told.
    QJsonObject read = ReadJson(work.path());
    QCOMPARE(read.value("lampBeep"), QJsonValue(true));
    QCOMPARE(read.value("crashBeep"), QJsonValue(false));
    QCOMPARE(read.value("alarm"), QJsonValue("07:30"));  // a single digit is padded
    QCOMPARE(read.value("alarmOn"), QJsonValue(true));

    // Options before the command this time; what is not named keeps the board's value.
    apply = RunCli(WithLine({"--crash-beep", "on", "--lamp-beep", "off", "apply", "--date", "01/02/07",
                             "--time", "12:30:00", "--explorer", "on"}),
                   work.path());
    QCOMPARE(apply.exitCode, 0);
    read = ReadJson(work.path());
    QCOMPARE(read.value("lampBeep"), QJsonValue(false));
    QCOMPARE(read.value("modalityBeep"), QJsonValue(false));
    QCOMPARE(read.value("crashBeep"), QJsonValue(true));
    QCOMPARE(read.value("explorer"), QJsonValue(true));
    // The alarm was set by the first apply only and has to outlive the second.
    QCOMPARE(read.value("alarm"), QJsonValue("07:30"));
    QCOMPARE(read.value("alarmOn"), QJsonValue(true));
    QCOMPARE(read.value("date"), QJsonValue("01/02/07"));
    QVERIFY(read.value("time").toString().startsWith("12:30:0"));
}

void CliBoardTest::ApplyNowSetsTheBoardClock()
{
    PortLinks links;
    SimulatedBoard board(links, 1);
    QVERIFY(board.IsValid());
    // A board whose clock is far off, with settings that must survive.
    board.Talk({"D0101990", "T0300000", "E0052010"});
    QTemporaryDir work;

    const CliResult apply = RunCli(WithLine({"--port", "1", "apply", "--now"}), work.path());
    QCOMPARE(apply.exitCode, 0);
    // Taken after apply has ended, so the time apply needed does not widen the window: the board's
    // clock must lie between the two moments around the read.
    const QDateTime before = QDateTime::currentDateTime();
    const QJsonObject read = ReadJson(work.path());
    const QDateTime after = QDateTime::currentDateTime();
    const QDateTime clock = BoardClock(read);
    QVERIFY2(clock.isValid(),
             qPrintable(read.value("date").toString() + ' ' + read.value("time").toString()));
    // The board gives whole seconds, so a correct clock can look almost a second old: at
    // 10:00:00.9 it shows 10:00:00, which is 0.9 s before the start of the window.
    QVERIFY2(clock >= before.addSecs(-1) && clock <= after.addSecs(1),
             qPrintable(clock.toString() + " not within a second of " + before.toString()));
    QCOMPARE(read.value("crashBeep"), QJsonValue(true));
}

void CliBoardTest::DefaultsFromTheSettingsFile()
{
    using namespace SettingsRecords;
    PortLinks links;
    SimulatedBoard board(links, 2);
    QVERIFY(board.IsValid());
    board.Talk({"W0645001"});
    QTemporaryDir work;
    // The records follow a fixed order: port number, speed, parity, data bits, stop bits and the
    // delay as a 32-bit number. Port 2 differs from the default Comm1, and the first read passes
    // no options, so getting the alarm shows that the file was used.
    const QByteArray file = EncodeNumber(2) + *EncodeText("115200") + *EncodeText("None") + *EncodeText("8")
                            + *EncodeText("1") + EncodeInt32(BoardDelay);
    {
        // The inner block ends the life of this object, which flushes and closes the file before
        // the tool reads it.
        QFile ini(work.filePath("Setting.ini"));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write(file);
    }

    // Setting.ini of the working folder gives Comm2 at 115200.
    CliResult read = RunCli({"read"}, work.path());
    QCOMPARE(read.exitCode, 0);
    QVERIFY(read.out.contains("alarm: 06:45\n"));

    // --settings names another file; options still win over it.
    QTemporaryDir elsewhere;
    // Moving the file leaves the working folder without one, so the reads below can get it only
    // through --settings.
    QVERIFY(QFile::rename(work.filePath("Setting.ini"), elsewhere.filePath("board.ini")));
    read = RunCli({"read", "--settings", elsewhere.filePath("board.ini"), "--port", "3"}, work.path());
    QCOMPARE(read.exitCode, 1);
    // Comm3 in the message, where the file says Comm2, shows that the option won.
    QVERIFY2(read.err.startsWith("vantrelo-cli: could not open Comm3 (no device: the link com3 points to "),
             read.err.constData());
    read = RunCli({"read", "--json", "--settings", elsewhere.filePath("board.ini")}, work.path());
    QCOMPARE(read.exitCode, 0);
    QCOMPARE(QJsonDocument::fromJson(read.out).object().value("alarm"), QJsonValue("06:45"));

    // The file is read, never written or created.
    QFile ini(elsewhere.filePath("board.ini"));
    QVERIFY(ini.open(QIODevice::ReadOnly));
    QCOMPARE(ini.readAll(), file);
    QVERIFY(!QFile::exists(work.filePath("Setting.ini")));
}

void CliBoardTest::BoardFaultsAreNeverShownAsValues_data()
{
    QTest::addColumn<QStringList>("boardOptions");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("out");  // patterns of the whole output
    QTest::addColumn<QString>("err");

    // The two open places are modality beep and the date, the fields hit by the missing and
    // garbled answers below. The date is put in with its quotes, so that null can stand there
    // without them.
    const QString board = QStringLiteral("\\{\"lampBeep\":false,\"modalityBeep\":%1,\"crashBeep\":false,"
                                         "\"explorer\":false,\"alarm\":\"00:00\",\"alarmOn\":false,"
                                         "\"date\":%2,\"time\":\"\\d\\d:\\d\\d:\\d\\d\"\\}\n");
    const QString date = QStringLiteral("\"\\d\\d/\\d\\d/\\d\\d\"");
    QTest::newRow("silent board: every value null")
        << QStringList{"--silent"} << QStringList{"read", "--json"} << 1
        << QStringLiteral("\\{\"lampBeep\":null,\"modalityBeep\":null,\"crashBeep\":null,\"explorer\":null,"
                          "\"alarm\":null,\"alarmOn\":null,\"date\":null,\"time\":null\\}\n")
        << QStringLiteral("vantrelo-cli: no usable answer from the board for lamp-beep \\(C0050000\\), "
                          "modality-beep \\(C0051000\\), .*, date \\(d0000000\\), time \\(t0000000\\)\n");
    // Only lamp beep is named, so apply needs the board's own values for the rest. Without them it
    // refuses with exit code 1.
    QTest::newRow("apply to a silent board sends nothing")
        << QStringList{"--silent"} << QStringList{"apply", "--lamp-beep", "on"} << 1 << QString()
        << QStringLiteral("vantrelo-cli: could not update the system \\(no usable answer from the board for "
                          "modality-beep \\(C0051000\\), .*; name it to set it\\)\n");
    // At 66 + 10 = 76 ms the reply begins after the first pause but before a second one ends at
    // 132 ms, so it still counts and the exit code is 0.
    QTest::newRow("reply begun late, within one more pause")
        << BoardFault::BeginLate("C0050000", BoardPauseMs + 10) << QStringList{"read", "--json"} << 0
        << board.arg("false", date) << QString();
    QTest::newRow("missing flag: that one null, the rest in their places")
        << BoardFault::Drop("C0051000") << QStringList{"read", "--json"} << 1 << board.arg("null", date)
        << QStringLiteral("vantrelo-cli: no usable answer from the board for modality-beep \\(C0051000\\)\n");
    QTest::newRow("garbled date: null")
        << BoardFault::Garble("d0000000") << QStringList{"read", "--json"} << 1 << board.arg("false", "null")
        << QStringLiteral("vantrelo-cli: no usable answer from the board for date \\(d0000000\\)\n");
    // 31 February has the right form, so it gets as far as the board. The board keeps its old
    // date, and the tool reports that one in its message.
    QTest::newRow("refused date on apply: what the board kept")
        << QStringList() << QStringList{"apply", "--date", "31/02/26"} << 1 << QString()
        << QStringLiteral(
               "vantrelo-cli: could not update the system \\(the board kept \\d\\d/\\d\\d/\\d\\d for "
               "date\\)\n");
}

void CliBoardTest::BoardFaultsAreNeverShownAsValues()
{
    QFETCH(QStringList, boardOptions);
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QString, out);
    QFETCH(QString, err);
    PortLinks links;
    SimulatedBoard board(links, 1, boardOptions);
    QVERIFY(board.IsValid());
    QTemporaryDir work;
    const CliResult run = RunCli(WithLine(args), work.path());
    QVERIFY(run.finished);
    QCOMPARE(run.exitCode, exitCode);
    // The pattern must cover the output from start to end, so text after the expected end fails
    // the row, and an empty pattern matches only empty output. The dot also matches line ends.
    const auto whole = [](const QString &pattern) {
        return QRegularExpression(QRegularExpression::anchoredPattern(pattern),
                                  QRegularExpression::DotMatchesEverythingOption);
    };
    QVERIFY2(whole(err).match(QString::fromLocal8Bit(run.err)).hasMatch(), run.err.constData());
    QVERIFY2(whole(out).match(QString::fromLocal8Bit(run.out)).hasMatch(), run.out.constData());
}

void CliBoardTest::BoardFarLaterThanThePauseNeverShowsAnotherValue_data()
{
    QTest::addColumn<int>("lateMs");
    // That is 66 * 3 = 198 ms here and 66 * 6 = 396 ms in the next row, both well beyond the one
    // extra pause within which a late reply still counts.
    QTest::newRow("three pauses late") << BoardPauseMs * 3;
    QTest::newRow("six pauses late") << BoardPauseMs * 6;
}

// Every answer later than the read-back waits for a reply: a reply may be lost to
// its step, but no value shows what the board holds for another.
void CliBoardTest::BoardFarLaterThanThePauseNeverShowsAnotherValue()
{
    QFETCH(int, lateMs);
    PortLinks links;
    SimulatedBoard board(links, 1, {"--late", QString::number(lateMs)});
    QVERIFY(board.IsValid());
    // On and off alternate in the order the flags are listed: on, off, on, off. A reply taken for
    // its neighbour's would therefore show a wrong value and be caught.
    QCOMPARE(board.Talk({"E0050010", "E0052010", "W0745001"}).size(), 3);
    QTemporaryDir work;

    const CliResult read = RunCli(WithLine({"read", "--json"}), work.path());

    QVERIFY(read.finished);
    const QJsonObject json = QJsonDocument::fromJson(read.out).object();
    const QJsonObject held{{"lampBeep", true},  {"modalityBeep", false}, {"crashBeep", true},
                           {"explorer", false}, {"alarm", "07:45"},      {"alarmOn", true}};
    // Either the held value or null passes. Date and time are not in the list, as they move with
    // the clock.
    for (auto value = held.begin(); value != held.end(); ++value) {
        const QJsonValue shown = json.value(value.key());
        QVERIFY2(shown == value.value() || shown.isNull(), qPrintable(value.key() + ": " + read.out));
    }
    // How many replies are lost depends on timing, so both exit codes are possible, but 0 must go
    // with an empty standard error and 1 with a message.
    QCOMPARE(read.exitCode, read.err.isEmpty() ? 0 : 1);
}

void CliBoardTest::SendPrintsTheAnswer_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("out");
    // The doubled backslashes put a backslash and a letter on the command line; the tool itself
    // turns them into carriage return and line feed.
    QTest::newRow("typed command with a line end")
        << QStringList{"send", "version\\r\\n"} << QByteArray("Vantrelo board v1.1\r\n");
    QTest::newRow("a frame, shorter wait")
        << QStringList{"send", "--wait", "0.5", "C0071000"} << QByteArray("Read done\r\n");
}

void CliBoardTest::SendPrintsTheAnswer()
{
    QFETCH(QStringList, args);
    QFETCH(QByteArray, out);
    PortLinks links;
    SimulatedBoard board(links, 1);
    QVERIFY(board.IsValid());
    QTemporaryDir work;
    const CliResult send = RunCli(WithLine(args), work.path());
    QCOMPARE(send.exitCode, 0);
    QCOMPARE(send.out, out);
    QVERIFY(send.err.isEmpty());
}

// At 1200 baud the board's status takes about a second on the line: a shorter
// wait still prints all of it, and the next command starts clean.
void CliBoardTest::SendReadsAnAnswerToItsEndAndLeavesNothing()
{
    PortLinks links;
    SimulatedBoard board(links, 1);
    QVERIFY(board.IsValid());
    QTemporaryDir work;
    // With 8 data bits, no parity and one stop bit a character takes 10 bits, so 1200 baud carries
    // 120 characters a second. The 0.3 s wait covers about 36 of them, fewer than the 53 that the
    // fixed parts of the status alone take.
    const QStringList slowLine{"--line", "1200,N,8,1", "--delay", "1"};

    const CliResult status
        = RunCli(QStringList{"send", "--wait", "0.3", "status\\r"} + slowLine, work.path());
    QCOMPARE(status.exitCode, 0);
    const QRegularExpression wholeStatus(
        QRegularExpression::anchoredPattern("mode [^\r]*\r\nflags [^\r]*\r\nalarm [^\r]*\r\n"
                                            "date \\d\\d/\\d\\d/\\d\\d, time \\d\\d:\\d\\d:\\d\\d\r\n"));
    QVERIFY2(wholeStatus.match(QString::fromLatin1(status.out)).hasMatch(), status.out.constData());
    const CliResult version
        = RunCli(QStringList{"send", "--wait", "0.3", "version\\r"} + slowLine, work.path());
    // A tail of the status left on the line would stand before this text and break the equality.
    QCOMPARE(version.out, QByteArray("Vantrelo board v1.1\r\n"));
}

void CliBoardTest::SilentBoardIsToldOnStandardError_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("err");
    QTest::newRow("send") << QStringList{"send", "--wait", "0.2", "status\\r"}
                          << QByteArray("vantrelo-cli: the board sent nothing within 0.2 s\n");
    QTest::newRow("drive") << QStringList{"drive", "F"}
                           << QByteArray("vantrelo-cli: the board sent nothing back to the driving frames\n");
}

// The exit status stays 0: the frames went out, only no answer came.
void CliBoardTest::SilentBoardIsToldOnStandardError()
{
    QFETCH(QStringList, args);
    QFETCH(QByteArray, err);
    PortLinks links;
    SimulatedBoard board(links, 1, {"--silent"});
    QVERIFY(board.IsValid());
    QTemporaryDir work;
    const CliResult run = RunCli(WithLine(args), work.path());
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.out, QByteArray());
    QCOMPARE(run.err, err);
}

// The main function uses a QCoreApplication, so the tests run without a display.
QTEST_GUILESS_MAIN(CliBoardTest)
#include "tst_cli_board.moc"
