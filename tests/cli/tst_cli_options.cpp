/*
 * Feeds argument lists straight to ParseCliOptions and texts to DecodeEscapes, with no process and
 * no serial line involved. A parse yields either options or an error text with a flag for pointing
 * to the help, and the tests check both outcomes. The data slots write most command lines as one
 * string, which Split cuts into arguments and Args converts for the parser. The texts of the
 * errors are compared in full, so rewording a message in the parser means changing its row here.
 */
#include "cli/CliOptions.h"
#include "device/Escapes.h"

#include <QTest>

// The command line as plain values: every usage error found before any line is
// opened, options on either side of the command, and the escapes of `send`.
class CliOptionsTest : public QObject {
    Q_OBJECT
private slots:
    void UsageErrors_data();
    void UsageErrors();
    void OptionsOnEitherSideOfTheCommand_data();
    void OptionsOnEitherSideOfTheCommand();
    void ApplyChangesAsTyped();
    void HelpAndVersionWinOverErrors_data();
    void HelpAndVersionWinOverErrors();
    void Escapes_data();
    void Escapes();
};

namespace {

// The parser takes standard strings; toStdString encodes the arguments as UTF-8.
std::vector<std::string> Args(const QStringList &list)
{
    std::vector<std::string> args;
    for (const QString &arg : list)
        args.push_back(arg.toStdString());
    return args;
}

// Empty parts are dropped, so "" becomes an empty argument list, as in the row with no command. An
// argument that itself contains a space cannot be written this way.
QStringList Split(const char *text)
{
    return QString::fromLatin1(text).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

}  // namespace

void CliOptionsTest::UsageErrors_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("error");
    QTest::addColumn<bool>("pointToHelp");
    // `hint` is the expected pointToHelp. It is true unless a row says otherwise, and the rows
    // that pass false are those whose error starts with "could not update the system".
    const auto row = [](const char *name, const char *args, const char *error, bool hint = true) {
        QTest::newRow(name) << Split(args) << QString::fromLatin1(error) << hint;
    };
    row("nothing", "", "no command given (ports, read, apply, drive, send or monitor)");
    row("unknown command", "reed", "unknown command \"reed\" (ports, read, apply, drive, send or monitor)");
    row("unknown option", "read --jsn", "unknown option --jsn");
    row("value missing at the end", "read --port", "--port needs a value");
    row("flag given a value", "read --json=yes", "--json takes no value");
    row("option of another command", "drive F --json", "--json is not an option of drive");
    // `--hex` comes before `read`, so whether it fits can be judged only once the command is
    // known. The error then reads as it would with the option after the command.
    row("command option before the command", "--hex read", "--hex is not an option of read");
    row("port zero", "read --port 0", "invalid value \"0\" for --port (a port number, 1 for Comm1)");
    row("port not a number", "read --port Comm1",
        "invalid value \"Comm1\" for --port (a port number, 1 for Comm1)");
    // 40000 is a well-formed number and is still refused, so the port has an upper limit as well
    // as the lower one of 1.
    row("port beyond the component", "read --port 40000",
        "invalid value \"40000\" for --port (a port number, 1 for Comm1)");
    row("port and device", "read --port 1 --device /dev/ttyS0",
        "--port and --device both name the line; give one");
    row("line of three parts", "read --line 9600,N,8",
        "invalid value \"9600,N,8\" for --line (baud,parity,data,stop such as 9600,N,8,1)");
    row("line with an unknown parity", "read --line 9600,X,8,1",
        "invalid value \"9600,X,8,1\" for --line (baud,parity,data,stop such as 9600,N,8,1)");
    row("delay not a number", "read --delay fast",
        "invalid value \"fast\" for --delay (a whole number, the pause factor)");
    // The factor is kept as a 32-bit signed integer, whose largest value is 2147483647; 3000000000
    // must be refused and not wrapped.
    row("delay beyond 32 bits", "read --delay 3000000000",
        "invalid value \"3000000000\" for --delay (a whole number, the pause factor)");
    row("on/off spelled otherwise", "apply --lamp-beep yes",
        "invalid value \"yes\" for --lamp-beep (on or off)");
    row("alarm without colon", "apply --alarm 0730", "invalid value \"0730\" for --alarm (HH:MM)");
    row("alarm with seconds", "apply --alarm 07:30:00", "invalid value \"07:30:00\" for --alarm (HH:MM)");
    row("date of two parts", "apply --date 01/02", "invalid value \"01/02\" for --date (DD/MM/YY)");
    // The date has its three parts, so its shape is accepted and the failure comes from the field:
    // 2007 has four characters where two fit.
    row("four-digit year", "apply --date 01/02/2007",
        "could not update the system (the year field has more than two characters)", false);
    // The text still splits into three parts, the first of them empty. It is reported as an empty
    // field and not as a badly formed time.
    row("empty hours", "apply --time :30:00", "could not update the system (the hours field is empty)",
        false);
    row("a control character in the alarm", "apply --alarm 07:3\x01",
        "could not update the system (the alarm minutes field holds a character the board's frames cannot "
        "carry)",
        false);
    // Both values are too long: 123 in the hours and 300 in the alarm minutes. The alarm is
    // reported although `--time` was typed first, because the fields are checked in the order of
    // the frames and not of the command line.
    row("first frame break in frame order", "apply --time 123:00:00 --alarm 7:300",
        "could not update the system (the alarm minutes field has more than two characters)", false);
    row("now and a date", "apply --now --date 01/02/07",
        "--now and --date or --time both set the clock; give one");
    row("drive without direction", "drive", "drive needs a direction (F, B, L, R or S)");
    row("drive unknown direction", "drive X", "invalid direction \"X\" for drive (F, B, L, R or S)");
    row("drive two directions", "drive F B", "unexpected argument \"B\" for drive");
    row("speed 10", "drive F --speed 10", "invalid value \"10\" for --speed (0 to 9)");
    // The -1 is taken as the value of `--speed` despite its leading dash, so the complaint is
    // about the range and not about an unknown option.
    row("speed negative", "drive F --speed -1", "invalid value \"-1\" for --speed (0 to 9)");
    row("send without text", "send", "send needs the text to send");
    // The tool sees `a\q`. The text is decoded during parsing, so a bad escape is a usage error
    // like the others.
    row("send bad escape", "send a\\q", "bad escape \"\\q\" in the text (use \\r, \\n, \\t, \\\\ or \\xHH)");
    row("wait negative", "send x --wait -1", "invalid value \"-1\" for --wait (seconds, 0 or more)");
    row("read takes no argument", "read now", "unexpected argument \"now\" for read");
}

void CliOptionsTest::UsageErrors()
{
    QFETCH(QStringList, args);
    QFETCH(QString, error);
    QFETCH(bool, pointToHelp);
    const CliParse parsed = ParseCliOptions(Args(args));
    // A failed parse must leave no options behind, not even partly filled ones.
    QVERIFY(!parsed.options);
    QCOMPARE(QString::fromStdString(parsed.error), error);
    QCOMPARE(parsed.pointToHelp, pointToHelp);
}

void CliOptionsTest::OptionsOnEitherSideOfTheCommand_data()
{
    QTest::addColumn<QStringList>("args");
    // The three rows spell the same settings in different places and forms, so a single set of
    // expectations serves them all.
    QTest::newRow("all before") << Split("--port 3 --line 9600,E,7,1 --delay 2.5 --json read");
    QTest::newRow("all after") << Split("read --port 3 --line 9600,E,7,1 --delay 2.5 --json");
    QTest::newRow("mixed, with =") << Split("--port=3 read --line=9600,E,7,1 --json --delay=2.5");
}

void CliOptionsTest::OptionsOnEitherSideOfTheCommand()
{
    QFETCH(QStringList, args);
    const CliParse parsed = ParseCliOptions(Args(args));
    // On failure QVERIFY2 prints the parser's message and leaves the test, so the dereference
    // below is reached only with options present.
    QVERIFY2(parsed.options, parsed.error.c_str());
    const CliOptions &o = *parsed.options;
    QCOMPARE(o.command, CliCommand::Read);
    QVERIFY(o.json);
    QCOMPARE(o.line.port, std::optional<int>(3));
    QCOMPARE(o.line.settings, std::optional<std::string>("9600,E,7,1"));
    QCOMPARE(o.line.factor, std::optional<std::int32_t>(2));  // a half goes to the even neighbour
    // With a port given, the device stays unset; the two exclude each other.
    QVERIFY(!o.line.device);
}

void CliOptionsTest::ApplyChangesAsTyped()
{
    const CliParse parsed = ParseCliOptions(Args(Split("apply --lamp-beep on --modality-beep off --explorer "
                                                       "on --alarm 7:5 --alarm-on off --date 24/12/26")));
    QVERIFY2(parsed.options, parsed.error.c_str());
    const ApplyChanges &c = parsed.options->apply;
    QCOMPARE(c.lampBeep, std::optional<bool>(true));
    // An optional holding false means "switch off", while an empty optional means "not named".
    // Testing only whether a value is present would mix the two up.
    QCOMPARE(c.modalityBeep, std::optional<bool>(false));
    QVERIFY(!c.crashBeep);  // not named: the board's value stays
    QCOMPARE(c.explorer, std::optional<bool>(true));
    // The parts stay text just as typed: 7:5 gives "7" and "5", with no zeros added at this stage.
    QCOMPARE(c.alarm, (std::optional<std::array<std::string, 2>>({"7", "5"})));
    QCOMPARE(c.alarmOn, std::optional<bool>(false));
    QCOMPARE(c.date, (std::optional<std::array<std::string, 3>>({"24", "12", "26"})));
    QVERIFY(!c.time);
    QVERIFY(!c.now);
    // Verifying is the default; `--no-verify`, used further down, turns it off.
    QVERIFY(c.verify);

    // Values out of the board's range still go out: the board judges them, and
    // the check of what it kept tells.
    const CliParse outOfRange
        = ParseCliOptions(Args(Split("apply --alarm 25:60 --date 31/02/26 --time 00:00:00 --no-verify")));
    QVERIFY2(outOfRange.options, outOfRange.error.c_str());
    QCOMPARE(outOfRange.options->apply.date, (std::optional<std::array<std::string, 3>>({"31", "02", "26"})));
    QVERIFY(!outOfRange.options->apply.verify);

    const CliParse drive = ParseCliOptions(Args(Split("drive b")));
    QVERIFY(drive.options);
    // The small letter is stored as its capital, and 5 is the speed when none is given.
    QCOMPARE(drive.options->direction, 'B');
    QCOMPARE(drive.options->speed, 5);

    // After "--" a text that looks like an option is the text to send.
    const CliParse send = ParseCliOptions({"send", "--wait", "0", "--", "--help\\r"});
    QVERIFY(send.options);
    // The escape is already decoded here: the two typed characters `\r` have become one carriage
    // return.
    QCOMPARE(send.options->sendBytes, std::string("--help\r"));
    // 0 is the lowest wait accepted and must survive as a given value.
    QCOMPARE(send.options->waitSeconds, 0.0);
}

void CliOptionsTest::HelpAndVersionWinOverErrors_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("help");
    QTest::newRow("help alone") << Split("--help") << true;
    // The unknown option comes first, yet the later `-h` wins, so the parser cannot simply return
    // at the first error.
    QTest::newRow("short help after a bad option") << Split("read --jsn -h") << true;
    QTest::newRow("version with a command") << Split("drive F --version") << false;
    QTest::newRow("short version without a command") << Split("-V") << false;
}

void CliOptionsTest::HelpAndVersionWinOverErrors()
{
    QFETCH(QStringList, args);
    QFETCH(bool, help);
    const CliParse parsed = ParseCliOptions(Args(args));
    QVERIFY(parsed.options);
    QCOMPARE(parsed.options->help, help);
    // One column serves both flags, since exactly one of help and version is expected in each row.
    QCOMPARE(parsed.options->version, !help);
}

void CliOptionsTest::Escapes_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("bytes");  // empty with an error
    QTest::addColumn<QByteArray>("error");
    QTest::newRow("plain") << QByteArray("C0071000") << QByteArray("C0071000") << QByteArray();
    QTest::newRow("line ends") << QByteArray("status\\r\\n") << QByteArray("status\r\n") << QByteArray();
    QTest::newRow("tab and backslash") << QByteArray("a\\tb\\\\c") << QByteArray("a\tb\\c") << QByteArray();
    // Upper and lower case digits may mix within one escape. The length 3 is needed because the
    // first decoded byte is zero and would otherwise end the array.
    QTest::newRow("hex, both cases") << QByteArray("\\x00\\xfF\\x7e") << QByteArray("\0\xff~", 3)
                                     << QByteArray();
    // The text is `\\x41`. The first two characters form a complete escape for one backslash, and
    // x41 follows as plain text; reading `\x41` from the second backslash would wrongly give A.
    QTest::newRow("escaped backslash before x")
        << QByteArray("\\\\x41") << QByteArray("\\x41") << QByteArray();
    QTest::newRow("trailing backslash") << QByteArray("abc\\") << QByteArray() << QByteArray("\"\\\"");
    QTest::newRow("unknown escape") << QByteArray("\\a") << QByteArray() << QByteArray("\"\\a\"");
    QTest::newRow("hex with one digit") << QByteArray("\\x4") << QByteArray() << QByteArray("\"\\x4\"");
    // The quoted part ends at the first character that breaks the escape, so the g is shown and
    // the `!` after it is not.
    QTest::newRow("hex with a non-digit") << QByteArray("\\x4g!") << QByteArray() << QByteArray("\"\\x4g\"");
}

void CliOptionsTest::Escapes()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, error);
    std::string why;
    const auto decoded = DecodeEscapes(text.toStdString(), &why);
    if (error.isEmpty()) {
        QVERIFY(decoded);
        QCOMPARE(QByteArray::fromStdString(*decoded), bytes);
    } else {
        QVERIFY(!decoded);
        // Only the start of the message is compared, up to and including the quoted escape; on
        // failure the whole message is printed.
        QVERIFY2(QByteArray::fromStdString(why).startsWith("bad escape " + error), why.c_str());
    }
}

QTEST_APPLESS_MAIN(CliOptionsTest)
#include "tst_cli_options.moc"
