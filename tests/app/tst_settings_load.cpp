/*
 * Feeds the window settings files of known bytes and checks the fields, the port, the status texts
 * and the delay factor it starts with. Most tests are table-driven: QTest runs the _data slot
 * first, then the test once for each row it added. The bytes go into a TestConsole, which launches
 * the form on them, at once or after the test has altered the file. Expected values are written
 * out by hand and not taken from the window's own code. The last test goes the whole way round,
 * from edited fields through a close to the next start.
 */
#include "app/Form1.h"
#include "app/receivelog/ReceiveLog.h"
#include "device/Pacing.h"
#include "settings/SettingsFile.h"
#include "settings/SettingsRecords.h"
#include "tests/support/FormControls.h"
#include "tests/support/SettingsFileBytes.h"
#include "tests/support/TestConsole.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <limits>
#include <unistd.h>

using namespace SettingsRecords;
using namespace SettingsFileBytes;

// "Setting.ini" as the window reads it at start, in a working directory of each
// test's own: good files, bad files, and a save read back by the next start.
class SettingsFileLoadTest : public QObject {
    Q_OBJECT
private slots:
    void LoadSetsTheStartUpState_data();
    void LoadSetsTheStartUpState();
    void LoadEndStateDoesNotRestOnReactions();
    void BadFilesGiveFreshTexts_data();
    void BadFilesGiveFreshTexts();
    void RestartKeepsEverythingByteForByte();
};

namespace {

// Spells out the expected line status apart from the window's code. Only the first letter of the
// handshaking text appears: Comm2, 9600, Even, 7 and 2 give " Setting Comm2  : 9600,E,7,2".
QString lineStatus(const QString &port, const QString &baud, const QString &handshaking,
                   const QString &format, const QString &stop)
{
    return QStringLiteral(" Setting ") + port + QStringLiteral("  : ") + baud + QLatin1Char(',')
           + handshaking.left(1) + QLatin1Char(',') + format + QLatin1Char(',') + stop;
}

// The order is the contract here: it matches the "fields" column and the indexes 0 to 4 used on it
// below.
QStringList fieldTexts(const Form1 &form)
{
    return {Ui(form).portField->currentText(), Ui(form).baudField->currentText(),
            Ui(form).handshakingField->currentText(), Ui(form).formatField->currentText(),
            Ui(form).stopBitsField->currentText()};
}

// What the fields show when no record can be used. The fallback works record by record, so other
// rows mix these texts with stored ones.
const QStringList freshTexts{"Comm1", "1200", "None", "8", "1"};

}  // namespace

void SettingsFileLoadTest::LoadSetsTheStartUpState_data()
{
    // The port column is a double because record 1 stores a floating-point number, while the port
    // in force is a 16-bit integer.
    QTest::addColumn<double>("storedPort");
    QTest::addColumn<int>("storedFactor");
    QTest::addColumn<int>("commPort");
    QTest::addColumn<QString>("portText");
    QTest::addColumn<int>("factor");
    QTest::addColumn<QString>("delayText");

    QTest::newRow("record 1 holding 3 and record 6 holding -3") << 3.0 << -3 << 3 << "Comm3" << -3 << "-3";
    QTest::newRow("port 2, factor 7") << 2.0 << 7 << 2 << "Comm2" << 7 << "7";
    QTest::newRow("port 4, a stored 0 becomes 1") << 4.0 << 0 << 4 << "Comm4" << 1 << "1";
    // The port in force and the port text part ways here: 7 is kept as the port, but the field
    // falls back to Comm1, and both status texts follow the field.
    QTest::newRow("port 7 is taken but has no name") << 7.0 << 1 << 7 << "Comm1" << 1 << "1";
}

void SettingsFileLoadTest::LoadSetsTheStartUpState()
{
    QFETCH(double, storedPort);
    QFETCH(int, storedFactor);
    QFETCH(int, commPort);
    QFETCH(QString, portText);
    QFETCH(int, factor);
    QFETCH(QString, delayText);

    TestConsole console(EncodeNumber(storedPort) + text("9600") + text("Even") + text("7") + text("2")
                        + EncodeInt32(storedFactor));
    const Form1 &form = console.Form();

    QCOMPARE(form.MSComm1().CommPort(), std::int16_t(commPort));
    QCOMPARE(fieldTexts(form), QStringList({portText, "9600", "Even", "7", "2"}));
    QCOMPARE(QByteArray::fromStdString(form.MSComm1().Settings()), QByteArray("9600,E,7,2"));
    QCOMPARE(Ui(form).connectionStatus->text(),
             QStringLiteral(" ") + portText + QStringLiteral(" : Disconnected"));
    QCOMPARE(Ui(form).lineStatus->text(), lineStatus(portText, "9600", "Even", "7", "2"));
    QCOMPARE(form.DelayFactor(), std::int32_t(factor));
    QCOMPARE(Ui(form).delayField->text(), delayText);

    QVERIFY(!form.MSComm1().PortOpen());
    QVERIFY(!Ui(form).applyButton->isEnabled());
    QCOMPARE(Ui(form).receiveLog->Text(), QByteArray());
    for (const QLineEdit *field :
         {Ui(form).dateDay, Ui(form).dateMonth, Ui(form).dateYear, Ui(form).timeHour, Ui(form).timeMinute,
          Ui(form).timeSecond, Ui(form).alarmHour, Ui(form).alarmMinute})
        QCOMPARE(field->text(), QString());
    QVERIFY(console.boxes.seen.isEmpty());
}

// Puts each thing the load must reset into the opposite state first, so that no later check can
// pass just because nothing had changed.
void SettingsFileLoadTest::LoadEndStateDoesNotRestOnReactions()
{
    // Start-up finds these fields already empty, so emptying them runs nothing;
    // from a window in use, the load must still reach its end state by itself.
    TestConsole console;
    Form1 &form = console.Form();
    Ui(form).connectAction->trigger();
    // Taking these eight bytes off the board shows that the connection really carried data before
    // the load.
    QCOMPARE(console.board.Receive(8), QByteArray("X0000000"));
    Ui(form).receiveLog->Append("board said");
    const QList<QLineEdit *> deviceFields{Ui(form).dateDay,   Ui(form).dateMonth,  Ui(form).dateYear,
                                          Ui(form).timeHour,  Ui(form).timeMinute, Ui(form).timeSecond,
                                          Ui(form).alarmHour, Ui(form).alarmMinute};
    for (QLineEdit *field : deviceFields)
        field->setText(QStringLiteral("12"));
    // Set by hand, so that the check for "Disconnected" rests on the load writing the text itself.
    Ui(form).connectionStatus->setText(QStringLiteral(" Comm1 : Connected"));
    QVERIFY(Ui(form).applyButton->isEnabled());

    // Called on the running window, with the port still open: the load has to close it, not merely
    // find it closed.
    form.LoadSettings();

    QVERIFY(!form.MSComm1().PortOpen());
    QCOMPARE(Ui(form).connectionStatus->text(), QStringLiteral(" Comm1 : Disconnected"));
    QVERIFY(!Ui(form).applyButton->isEnabled());
    QCOMPARE(Ui(form).receiveLog->Text(), QByteArray());
    for (const QLineEdit *field : deviceFields)
        QCOMPARE(field->text(), QString());
    QVERIFY(console.boxes.seen.isEmpty());
}

namespace {
// What is done to the place of the settings file between building the console and launching it.
enum class Prepare { Bytes, Missing, Folder, Unreadable };
}
// QTest stores row values through the meta-type system, so this must come before
// addColumn<Prepare>. The macro has to stand at global scope, hence outside the namespace.
Q_DECLARE_METATYPE(Prepare)

void SettingsFileLoadTest::BadFilesGiveFreshTexts_data()
{
    QTest::addColumn<Prepare>("prepare");
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("fields");  // port text, baud, handshaking, format, stop
    QTest::addColumn<int>("commPort");
    QTest::addColumn<QString>("delayText");

    // Expected when only the port record is unusable: the port falls back to 1 and the five
    // records behind it still count, with delay factor 5.
    const QStringList tailFields = {"Comm1", "2400", "Odd", "7", "2"};
    auto withPort = [](const QString &port) { return QStringList{port, "2400", "Odd", "7", "2"}; };
    const auto bytes = Prepare::Bytes;

    QTest::newRow("missing") << Prepare::Missing << QByteArray() << freshTexts << 1 << "1";
    QTest::newRow("empty") << bytes << QByteArray("") << freshTexts << 1 << "1";
    // Two bytes of type code and three of the eight value bytes.
    QTest::newRow("cut inside the port value")
        << bytes << QByteArray::fromHex("0500000000") << freshTexts << 1 << "1";
    // The count says 4 characters but only "96" is there, so the baud rate falls back whole and is
    // not shown cut short. The port record before it is complete and keeps its 3.
    QTest::newRow("cut inside the baud text")
        << bytes << EncodeNumber(3) + QByteArray::fromHex("0800040039 36")
        << QStringList{"Comm3", "1200", "None", "8", "1"} << 3 << "1";
    // 128 + 4 * 128 + 4 = 644: the factor needs only the first four bytes of record 6, so the
    // missing padding does no harm.
    QTest::newRow("644 bytes, the last record ending after its value")
        << bytes << EncodeNumber(2) + wellFormedTail().left(4 * RecordSize + 4) << withPort("Comm2") << 2
        << "5";
    QTest::newRow("768 bytes") << bytes << EncodeNumber(2) + wellFormedTail() << withPort("Comm2") << 2
                               << "5";
    QTest::newRow("zero-filled: type code 0 everywhere")
        << bytes << QByteArray(768, '\0') << freshTexts << 1 << "1";
    // Conversion goes one way: the text "3" is not taken as port 3, whereas the next row has
    // numbers turned into texts.
    QTest::newRow("port stored as a text") << bytes << text("3") + wellFormedTail() << tailFields << 1 << "5";
    QTest::newRow("a number in a text record is given as its text")
        << bytes
        << EncodeNumber(3) + EncodeNumber(9600) + EncodeNumber(2.5) + wellFormedTail().mid(2 * RecordSize)
        << QStringList{"Comm3", "9600", "2.5", "7", "2"} << 3 << "5";
    QTest::newRow("a text record holding NaN")
        << bytes
        << EncodeNumber(3) + EncodeNumber(std::numeric_limits<double>::quiet_NaN())
               + wellFormedTail().mid(RecordSize)
        << QStringList{"Comm3", "1200", "Odd", "7", "2"} << 3 << "5";
    // Only the type code changes, from 5 to 7; the value bytes still spell 3. The expected port 1
    // shows that the code is checked before the value is used.
    QByteArray typeSeven = EncodeNumber(3);
    typeSeven[0] = 7;
    QTest::newRow("type code 7") << bytes << typeSeven + wellFormedTail() << tailFields << 1 << "5";
    // The count 7d 00 is 125, low byte first, but a record has room for 128 - 4 = 124 characters
    // after its type code and count. One too many is enough to refuse the text.
    QByteArray countBeyond = QByteArray::fromHex("08007d00") + QByteArray(124, 'x');
    QTest::newRow("character count beyond the record")
        << bytes << EncodeNumber(2) + countBeyond + wellFormedTail().mid(RecordSize)
        << QStringList{"Comm2", "1200", "Odd", "7", "2"} << 2 << "5";

    // Numbers that are no port must be refused, not converted. Cut to 16 bits, 65538 = 65536 + 2
    // would pass as port 2, so the row expects port 1.
    const struct {
        const char *name;
        double value;
    } unusablePorts[] = {
        {"port NaN", std::numeric_limits<double>::quiet_NaN()},
        {"port infinite", std::numeric_limits<double>::infinity()},
        {"port minus infinite", -std::numeric_limits<double>::infinity()},
        {"port negative", -2},
        {"port 0", 0},
        {"port fractional", 2.5},
        {"port beyond 16 bits, 2 when wrapped", 65538},
        {"port far beyond 16 bits", 1e300},
    };
    for (const auto &port : unusablePorts)
        QTest::newRow(port.name) << bytes << EncodeNumber(port.value) + wellFormedTail() << tailFields << 1
                                 << "5";

    QTest::newRow("a folder named Setting.ini") << Prepare::Folder << QByteArray() << freshTexts << 1 << "1";
    QTest::newRow("an unreadable file")
        << Prepare::Unreadable << EncodeNumber(2) + wellFormedTail() << freshTexts << 1 << "1";
}

void SettingsFileLoadTest::BadFilesGiveFreshTexts()
{
    QFETCH(Prepare, prepare);
    QFETCH(QByteArray, file);
    QFETCH(QStringList, fields);
    QFETCH(int, commPort);
    QFETCH(QString, delayText);

    // The super-user can open the file whatever its permissions say, so the row would find the
    // stored values and not the fresh texts.
    if (prepare == Prepare::Unreadable && geteuid() == 0)
        QSKIP("permissions do not bind the super-user");

    // The launch is held back because the file or folder must be arranged before the window first
    // reads it. Taking the permissions away also needs a file that already exists.
    TestConsole console(file, TestConsole::Start::Later);
    const QString path = settingsPath(console.WorkingDirectory());
    if (prepare == Prepare::Folder)
        QVERIFY(QDir().mkdir(path));
    if (prepare == Prepare::Unreadable)
        QVERIFY(QFile::setPermissions(path, QFileDevice::Permissions()));
    console.Launch();
    const Form1 &form = console.Form();

    QCOMPARE(fieldTexts(form), fields);
    QCOMPARE(form.MSComm1().CommPort(), std::int16_t(commPort));
    QCOMPARE(Ui(form).connectionStatus->text(),
             QStringLiteral(" ") + fields[0] + QStringLiteral(" : Disconnected"));
    // Both status texts must follow the texts shown after the fallback, not the bytes stored in
    // the file.
    QCOMPARE(Ui(form).lineStatus->text(), lineStatus(fields[0], fields[1], fields[2], fields[3], fields[4]));
    QCOMPARE(Ui(form).delayField->text(), delayText);
    QCOMPARE(QString::number(form.DelayFactor()), delayText);
    QVERIFY(!form.MSComm1().PortOpen());
    QVERIFY(!Ui(form).applyButton->isEnabled());
    if (prepare == Prepare::Missing)
        QVERIFY(QFileInfo(path).isFile());  // opening created it

    console.Close();  // saving over what is there must not fail either
    // A folder in the way must outlast the save, and in the other rows no folder may appear.
    QCOMPARE(QFileInfo(path).isDir(), prepare == Prepare::Folder);
}

// Uses texts that tidying would change: a blank at the end, a blank in front and a letter outside
// ASCII.
void SettingsFileLoadTest::RestartKeepsEverythingByteForByte()
{
    TestConsole console;
    {
        // The reference stays inside this block because the console is closed and launched again
        // below; the form is then fetched anew.
        Form1 &form = console.Form();
        Ui(form).portField->setEditText(QStringLiteral("Comm2"));
        Ui(form).baudField->setEditText(QStringLiteral("9600 "));
        Ui(form).handshakingField->setEditText(QString::fromLatin1("\xe9ven"));  // "éven"
        Ui(form).formatField->setEditText(QStringLiteral("7"));
        Ui(form).stopBitsField->setEditText(QStringLiteral(" 2"));
        Ui(form).delayField->setText(QStringLiteral("4"));
    }

    console.Close();
    const QByteArray saved = settingsBytes(console.WorkingDirectory());
    // Type code 5, then 2.0 as an eight-byte double, low byte first, which ends in 00 40.
    QCOMPARE(record(saved, 1).left(10).toHex(' '), QByteArray("05 00 00 00 00 00 00 00 00 40"));
    QCOMPARE(record(saved, 2).left(9).toHex(' '), QByteArray("08 00 05 00 39 36 30 30 20"));
    // The accented letter takes the single byte e9, so the count is 4; in UTF-8 it would take two
    // bytes.
    QCOMPARE(record(saved, 3).left(8).toHex(' '), QByteArray("08 00 04 00 e9 76 65 6e"));
    QCOMPARE(record(saved, 5).left(6).toHex(' '), QByteArray("08 00 02 00 20 32"));
    // Record 6 has no type code: the factor 4 begins at its first byte.
    QCOMPARE(record(saved, 6).left(4).toHex(' '), QByteArray("04 00 00 00"));

    console.Launch();
    const Form1 &form = console.Form();
    QCOMPARE(form.MSComm1().CommPort(), std::int16_t(2));
    QCOMPARE(fieldTexts(form), QStringList({"Comm2", "9600 ", QString::fromLatin1("\xe9ven"), "7", " 2"}));
    QCOMPARE(Ui(form).lineStatus->text(), QString::fromLatin1(" Setting Comm2  : 9600 ,\xe9,7, 2"));
    QCOMPARE(Ui(form).connectionStatus->text(), QStringLiteral(" Comm2 : Disconnected"));
    QCOMPARE(form.DelayFactor(), std::int32_t(4));
    QCOMPARE(Ui(form).delayField->text(), QStringLiteral("4"));

    console.Restart();  // and once more, unchanged
    // Equal bytes after another close and start show that loading and saving do not alter the
    // values step by step.
    QCOMPARE(settingsBytes(console.WorkingDirectory()), saved);
}

QTEST_MAIN(SettingsFileLoadTest)
#include "tst_settings_load.moc"
