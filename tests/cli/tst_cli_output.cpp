/*
 * Checks the functions that format the tool's output and work out its settings, using fixed inputs
 * and no serial line. HexRows and LineStamps carry state from one chunk to the next, so their
 * tests feed one object several pieces and join what comes back. The remaining functions map
 * values to values: settings to text or JSON, options and stored settings to a line, changes to
 * new settings. Sample supplies the settings that the read-back and change tests start from.
 */
#include "cli/LineChoice.h"
#include "cli/MonitorFormat.h"
#include "cli/SettingChanges.h"
#include "cli/SettingsOutput.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

// What the tool prints and decides without a line: hex rows and time stamps of
// the monitor, both forms of the read-back, the line chosen from options and the
// settings file, and the settings apply writes.
class CliOutputTest : public QObject {
    Q_OBJECT
private slots:
    void HexRowsCases_data();
    void HexRowsCases();
    void HexRowsKeepTheirOffsetsAcrossChunks();
    void StampsAtEveryLineStart_data();
    void StampsAtEveryLineStart();
    void ReadBackForms_data();
    void ReadBackForms();
    void LineChoiceCases_data();
    void LineChoiceCases();
    void ChangesAndClock();
};

namespace {

// `modalityBeep` and `explorer` are left at the defaults of BoardSettings, and the expected
// read-back shows both as off. Changing those defaults would break the rows below.
BoardSettings Sample()
{
    BoardSettings s;
    s.lampBeep = true;
    s.crashBeep = true;
    s.alarmHours = QStringLiteral("07");
    s.alarmMinutes = QStringLiteral("30");
    s.alarmOn = false;
    s.day = QStringLiteral("01");
    s.month = QStringLiteral("02");
    s.year = QStringLiteral("07");
    s.hours = QStringLiteral("12");
    s.minutes = QStringLiteral("30");
    s.seconds = QStringLiteral("00");
    return s;
}

}  // namespace

void CliOutputTest::HexRowsCases_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("rows");
    // Sixteen bytes in hex take 47 characters. A shorter row is padded to that width so that its
    // text column starts in the same place.
    QTest::newRow("short row, padded")
        << QByteArray("OK\r\n")
        << QByteArray("00000000  4f 4b 0d 0a                                      |OK..|\n");
    QTest::newRow("one whole row and a byte")
        << QByteArray("Vantrelo board v1")
        << QByteArray("00000000  56 61 6e 74 72 65 6c 6f 20 62 6f 61 72 64 20 76  |Vantrelo board v|\n"
                      "00000010  31                                               |1|\n");
    // The values sit at the edges of the printable range: 20 and 7e are shown as they are, while
    // 1f and 7f become dots like the bytes above them. The length 7 keeps the leading zero byte in
    // the array.
    QTest::newRow("bytes outside printable ASCII")
        << QByteArray("\x00\x1f\x7f\x80\xff ~", 7)
        << QByteArray("00000000  00 1f 7f 80 ff 20 7e                             |..... ~|\n");
}

void CliOutputTest::HexRowsCases()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, rows);
    HexRows hex;
    // Append returns only complete rows; Flush adds the unfinished one, so both results together
    // make the whole output.
    std::string out = hex.Append(bytes.toStdString());
    out += hex.Flush();
    QCOMPARE(QByteArray::fromStdString(out), rows);
    QVERIFY(!hex.HasPartialRow());
}

void CliOutputTest::HexRowsKeepTheirOffsetsAcrossChunks()
{
    HexRows hex;
    // Whole rows come out as they fill, whatever the chunks.
    QCOMPARE(hex.Append(std::string(10, 'a')), std::string());
    QVERIFY(hex.HasPartialRow());
    // Ten bytes were waiting, so six of these complete the row of 16. The other four stay behind
    // as the start of the row at offset hex 10.
    const std::string full = hex.Append(std::string(10, 'b'));
    QCOMPARE(QByteArray::fromStdString(full),
             QByteArray("00000000  61 61 61 61 61 61 61 61 61 61 62 62 62 62 62 62  |aaaaaaaaaabbbbbb|\n"));
    // A row shown early: the next bytes start a row at their own offset.
    QCOMPARE(QByteArray::fromStdString(hex.Flush()).left(24), QByteArray("00000010  62 62 62 62   "));
    QCOMPARE(QByteArray::fromStdString(hex.Append("c")).size(), 0);
    // Four bytes were shown at offset hex 10, so the next one belongs at hex 14, which is 20 in
    // decimal. The offset counts bytes and does not jump to the next multiple of 16.
    QCOMPARE(QByteArray::fromStdString(hex.Flush()).left(13), QByteArray("00000014  63 "));
    // With nothing waiting, Flush gives no text at all, not an empty row.
    QCOMPARE(hex.Flush(), std::string());
}

void CliOutputTest::StampsAtEveryLineStart_data()
{
    QTest::addColumn<QList<QByteArray>>("chunks");
    QTest::addColumn<QByteArray>("stamped");
    QTest::newRow("lines in one chunk") << QList<QByteArray>{"OK\r\nRead done\r\n"}
                                        << QByteArray("12:30:05.042 OK\r\n12:30:05.042 Read done\r\n");
    // The stamp belongs to the first byte of a line, not to the line end before it. The empty
    // chunk must neither print a stamp nor forget that one is due.
    QTest::newRow("line end closes a chunk: no stamp until the next byte")
        << QList<QByteArray>{"OK\n", "", "x"} << QByteArray("12:30:05.042 OK\n12:30:05.042 x");
    QTest::newRow("line split over chunks")
        << QList<QByteArray>{"Rea", "d done\n"} << QByteArray("12:30:05.042 Read done\n");
    QTest::newRow("carriage return alone is no line end")
        << QList<QByteArray>{"a\rb"} << QByteArray("12:30:05.042 a\rb");
}

void CliOutputTest::StampsAtEveryLineStart()
{
    QFETCH(QList<QByteArray>, chunks);
    QFETCH(QByteArray, stamped);
    // One object takes all the chunks of a row, because it has to remember between calls whether
    // the next byte starts a line.
    LineStamps stamps;
    std::string out;
    for (const QByteArray &chunk : chunks)
        out += stamps.Stamp(chunk.toStdString(), QTime(12, 30, 5, 42));
    QCOMPARE(QByteArray::fromStdString(out), stamped);
}

void CliOutputTest::ReadBackForms_data()
{
    QTest::addColumn<BoardSettings>("settings");
    QTest::addColumn<QByteArray>("lines");
    QTest::newRow("a board's values") << Sample()
                                      << QByteArray("lamp-beep: on\nmodality-beep: off\ncrash-beep: on\n"
                                                    "explorer: off\nalarm: 07:30\nalarm-on: off\n"
                                                    "date: 01/02/07\ntime: 12:30:00\n");
    // Short replies give short texts, shown as read; odd bytes stay JSON.
    BoardSettings odd = Sample();
    // These values test the escaping: a quote and a backslash, then a carriage return and a
    // character outside ASCII. The single digit 5 must stay without a leading zero.
    odd.alarmHours = QStringLiteral("5");
    odd.alarmMinutes = QStringLiteral("\"\\");
    odd.day = QString(QChar(0x0d)) + QChar(0xe8);
    // In the line form, the character e8 comes out as that one byte and not as its two-byte UTF-8
    // sequence.
    QTest::newRow("short and odd values") << odd
                                          << QByteArray("lamp-beep: on\nmodality-beep: off\ncrash-beep: on\n"
                                                        "explorer: off\nalarm: 5:\"\\\nalarm-on: off\n"
                                                        "date: \r\xe8/02/07\ntime: 12:30:00\n");
}

void CliOutputTest::ReadBackForms()
{
    QFETCH(BoardSettings, settings);
    QFETCH(QByteArray, lines);
    QCOMPARE(QByteArray::fromStdString(SettingsAsLines(settings)), lines);

    const QByteArray json = QByteArray::fromStdString(SettingsAsJson(settings));
    QVERIFY(json.endsWith("}\n"));
    // The JSON is one line: its only line feed is the one at the end, so it can be read line by
    // line.
    QCOMPARE(json.count('\n'), 1);
    QJsonParseError error{};
    const QJsonObject object = QJsonDocument::fromJson(json, &error).object();
    QCOMPARE(error.error, QJsonParseError::NoError);
    // Eight keys cover all the settings, because the alarm, the date and the time each join their
    // fields into one string. A key added to the output has to be counted here.
    QCOMPARE(object.keys().size(), 8);
    QCOMPARE(object.value(QStringLiteral("lampBeep")), QJsonValue(settings.lampBeep));
    QCOMPARE(object.value(QStringLiteral("modalityBeep")), QJsonValue(settings.modalityBeep));
    QCOMPARE(object.value(QStringLiteral("crashBeep")), QJsonValue(settings.crashBeep));
    QCOMPARE(object.value(QStringLiteral("explorer")), QJsonValue(settings.explorer));
    // Comparing the decoded string shows that the quote and the backslash were escaped on the way
    // out and come back unchanged.
    QCOMPARE(object.value(QStringLiteral("alarm")).toString(),
             settings.alarmHours + ':' + settings.alarmMinutes);
    QCOMPARE(object.value(QStringLiteral("alarmOn")), QJsonValue(settings.alarmOn));
    QCOMPARE(object.value(QStringLiteral("date")).toString(),
             settings.day + '/' + settings.month + '/' + settings.year);
    QCOMPARE(object.value(QStringLiteral("time")).toString(),
             settings.hours + ':' + settings.minutes + ':' + settings.seconds);
}

void CliOutputTest::LineChoiceCases_data()
{
    QTest::addColumn<LineOptions>("options");
    QTest::addColumn<std::optional<StoredSettings>>("stored");
    QTest::addColumn<LineChoice>("choice");

    StoredSettings file;
    file.port = 3;
    // The stored parity is a whole word. Only its first letter goes into the settings text, in the
    // case it was stored: even becomes e in 115200,e,7,2.
    file.line = {QStringLiteral("115200"), QStringLiteral("even"), QStringLiteral("7"), QStringLiteral("2")};
    file.factor = 4;
    StoredSettings zeroFactor = file;
    zeroFactor.factor = 0;
    // Only the speed is set. The other records must be filled one by one, giving 4800,N,8,1,
    // instead of the whole line falling back to 1200,N,8,1.
    StoredSettings partial;  // a short or damaged file: what decodes counts
    partial.line[BaudRecord] = QStringLiteral("4800");
    LineOptions given;
    given.port = 2;
    given.settings = "9600,N,8,1";
    given.factor = -3;
    LineOptions device;
    device.device = "/dev/ttyS1";

    QTest::newRow("no file, no options")
        << LineOptions{} << std::optional<StoredSettings>() << LineChoice{1, {}, "1200,N,8,1", 1};
    QTest::newRow("the file's values, parity from the first letter")
        << LineOptions{} << std::optional<StoredSettings>(file) << LineChoice{3, {}, "115200,e,7,2", 4};
    QTest::newRow("stored factor 0 means 1")
        << LineOptions{} << std::optional<StoredSettings>(zeroFactor) << LineChoice{3, {}, "115200,e,7,2", 1};
    QTest::newRow("missing records take the fresh texts")
        << LineOptions{} << std::optional<StoredSettings>(partial) << LineChoice{1, {}, "4800,N,8,1", 1};
    // A negative factor passes through unchanged; only a stored 0 is shown to be replaced, in the
    // row above.
    QTest::newRow("options win over the file")
        << given << std::optional<StoredSettings>(file) << LineChoice{2, {}, "9600,N,8,1", -3};
    // A device path leaves the port, the settings and the factor from the file in place. The port
    // 3 is still reported but no longer names the line.
    QTest::newRow("a device path") << device << std::optional<StoredSettings>(file)
                                   << LineChoice{3, "/dev/ttyS1", "115200,e,7,2", 4};
}

void CliOutputTest::LineChoiceCases()
{
    QFETCH(LineOptions, options);
    QFETCH(std::optional<StoredSettings>, stored);
    QFETCH(LineChoice, choice);
    const LineChoice chosen = ChooseLine(options, stored);
    QCOMPARE(chosen.port, choice.port);
    QCOMPARE(chosen.device, choice.device);
    QCOMPARE(chosen.settings, choice.settings);
    QCOMPARE(chosen.factor, choice.factor);
    // The name shown is the device path when there is one, and otherwise Comm with the port
    // number, such as Comm3.
    QCOMPARE(LineName(chosen), choice.device.empty() ? QStringLiteral("Comm%1").arg(choice.port)
                                                     : QString::fromStdString(choice.device));
}

void CliOutputTest::ChangesAndClock()
{
    ApplyChanges changes;
    changes.modalityBeep = true;
    changes.lampBeep = false;
    changes.alarm = {"6", "45"};
    changes.time = {"23", "59", "58"};
    // The expectation starts from the same sample, so the fields not named in `changes`, among
    // them the date and the crash beep, are checked to be untouched.
    BoardSettings expected = Sample();
    expected.lampBeep = false;
    expected.modalityBeep = true;
    expected.alarmHours = QStringLiteral("6");  // padded when the frame is built
    expected.alarmMinutes = QStringLiteral("45");
    expected.hours = QStringLiteral("23");
    expected.minutes = QStringLiteral("59");
    expected.seconds = QStringLiteral("58");
    QCOMPARE(WithChanges(Sample(), changes), expected);
    // An empty set of changes must return the settings as they were.
    QCOMPARE(WithChanges(Sample(), ApplyChanges{}), Sample());

    BoardSettings clock = Sample();
    SetClockFields(clock, QDateTime(QDate(2007, 2, 1), QTime(9, 5, 3)));
    // The day 1 and the month 2 differ, so swapping them would show. Single digits are padded to
    // two characters.
    QCOMPARE(QStringList({clock.day, clock.month, clock.year, clock.hours, clock.minutes, clock.seconds}),
             QStringList({"01", "02", "07", "09", "05", "03"}));
    SetClockFields(clock, QDateTime(QDate(2100, 12, 31), QTime(23, 59, 59)));
    // Only the last two digits of the year are kept, so 2100 gives 00, with its leading zero.
    QCOMPARE(clock.year, QStringLiteral("00"));
}

// This main creates no application object, so the functions tested here have to work without an
// event loop.
QTEST_APPLESS_MAIN(CliOutputTest)
#include "tst_cli_output.moc"
