/*
 * Edits the window's fields, saves through a close or a direct call to SaveSettings, and compares
 * the bytes left on disk with records built by the test. Rows with a file already in place show
 * what a save overwrites and what it leaves alone. The values come from different sources: the
 * texts from the fields, the port from the one in force, and the delay from the field's text, with
 * the last good factor as fallback. Each file is read only after the save, since the window does
 * not close until then.
 */
#include "app/Form1.h"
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
#include <QSignalBlocker>
#include <QTest>

using namespace SettingsRecords;
using namespace SettingsFileBytes;

// "Setting.ini" as the window writes it at close, in a working directory of each
// test's own: the records, what stays beyond them, and the port closed all the same.
class SettingsFileSaveTest : public QObject {
    Q_OBJECT
private slots:
    void SaveWritesTheExampleRecords_data();
    void SaveWritesTheExampleRecords();
    void TextTooLongLeavesItsRecord_data();
    void TextTooLongLeavesItsRecord();
    void SavedPortIsThePortInForce_data();
    void SavedPortIsThePortInForce();
    void SaveClosesPortEvenWhenNotWritten_data();
    void SaveClosesPortEvenWhenNotWritten();
    void DelayAtClose_data();
    void DelayAtClose();
};

void SettingsFileSaveTest::SaveWritesTheExampleRecords_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("beyond");  // what stays after the six records

    QTest::newRow("no file yet") << QByteArray() << QByteArray();
    QTest::newRow("a file full of other bytes") << QByteArray(768, char(0xaa)) << QByteArray();
    QTest::newRow("a 644-byte file") << QByteArray(644, char(0x55)) << QByteArray();
    // 800 bytes less the six records of 128 leave 32 old bytes, which must survive the save.
    QTest::newRow("a longer file is not shortened")
        << QByteArray(800, char(0xaa)) << QByteArray(32, char(0xaa));
}

void SettingsFileSaveTest::SaveWritesTheExampleRecords()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, beyond);

    TestConsole console(before);
    Form1 &form = console.Form();
    Ui(form).portField->setEditText(QStringLiteral("Comm1"));
    Ui(form).baudField->setEditText(QStringLiteral("1200"));
    Ui(form).handshakingField->setEditText(QStringLiteral("None"));
    Ui(form).formatField->setEditText(QStringLiteral("8"));
    Ui(form).stopBitsField->setEditText(QStringLiteral("1"));
    Ui(form).delayField->setText(QStringLiteral("1"));
    // Record 1 takes the port in force, so the edit of the port text must have reached it before
    // the close.
    QCOMPARE(form.MSComm1().CommPort(), std::int16_t(1));

    console.Close();

    // Only the meaningful start of each record. The first is 1.0 as a double, low byte first; the
    // second has type code 8, count 4 and the characters of "1200". The last, the factor, has no
    // type code.
    const char *const starts[] = {
        "05 00 00 00 00 00 00 00 f0 3f",
        "08 00 04 00 31 32 30 30",
        "08 00 04 00 4e 6f 6e 65",
        "08 00 01 00 38",
        "08 00 01 00 31",
        "01 00 00 00",
    };
    QByteArray expected;
    for (const char *start : starts) {
        const QByteArray bytes = QByteArray::fromHex(start);
        // The rest of a record must be zeros: 10 bytes for the port and 118 of padding. In the
        // rows with an old file this shows that its bytes do not shine through.
        expected += bytes + QByteArray(RecordSize - bytes.size(), '\0');
    }
    QCOMPARE(expected.size(), 768);
    QCOMPARE(settingsBytes(console.WorkingDirectory()).toHex(' '), (expected + beyond).toHex(' '));
}

void SettingsFileSaveTest::TextTooLongLeavesItsRecord_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("fits");

    // A record is 128 bytes, and type code and count take 4 of them, which leaves 124 for
    // characters.
    QTest::newRow("124 characters fit") << 124 << true;
    QTest::newRow("125 characters do not") << 125 << false;
}

void SettingsFileSaveTest::TextTooLongLeavesItsRecord()
{
    QFETCH(int, length);
    QFETCH(bool, fits);

    // The stored 2400 is the mark to look for: if the new baud text does not fit, its record must
    // still hold it.
    TestConsole console(EncodeNumber(1) + wellFormedTail());
    Form1 &form = console.Form();
    QCOMPARE(Ui(form).baudField->currentText(), QStringLiteral("2400"));
    const QByteArray baud(length, 'x');
    Ui(form).baudField->setEditText(QString::fromLatin1(baud));
    Ui(form).handshakingField->setEditText(QStringLiteral("Even"));

    console.Close();

    const QByteArray saved = settingsBytes(console.WorkingDirectory());
    QCOMPARE(record(saved, 2), fits ? text(baud) : text("2400"));
    QCOMPARE(record(saved, 3), text("Even"));  // the other records are written all the same
    QCOMPARE(saved.size(), 768);
}

void SettingsFileSaveTest::SavedPortIsThePortInForce_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("portEdits");
    QTest::addColumn<double>("savedPort");

    // Saving by the text shown would turn port 7 into 1 merely by opening and closing the window.
    QTest::newRow("port 7 loaded under the text Comm1")
        << EncodeNumber(7) + wellFormedTail() << QStringList() << 7.0;
    // "Comm3" puts port 3 in force; "my board" names no port and leaves it there, so 3 is saved
    // although the field shows something else.
    QTest::newRow("a port text that is no port name")
        << QByteArray() << QStringList{"Comm3", "my board"} << 3.0;
}

void SettingsFileSaveTest::SavedPortIsThePortInForce()
{
    QFETCH(QByteArray, file);
    QFETCH(QStringList, portEdits);
    QFETCH(double, savedPort);

    TestConsole console(file);
    for (const QString &portText : portEdits)
        Ui(console.Form()).portField->setEditText(portText);

    console.Close();

    QCOMPARE(record(settingsBytes(console.WorkingDirectory()), 1), EncodeNumber(savedPort));
}

void SettingsFileSaveTest::SaveClosesPortEvenWhenNotWritten_data()
{
    QTest::addColumn<bool>("folderInPlace");

    QTest::newRow("file written") << false;
    QTest::newRow("a folder named Setting.ini") << true;
}

void SettingsFileSaveTest::SaveClosesPortEvenWhenNotWritten()
{
    QFETCH(bool, folderInPlace);

    TestConsole console;
    Form1 &form = console.Form();
    const QString path = settingsPath(console.WorkingDirectory());
    if (folderInPlace)
        QVERIFY(QFile::remove(path) && QDir().mkdir(path));
    Ui(form).connectAction->trigger();
    QVERIFY(form.MSComm1().PortOpen());

    // Called directly, without closing the window, so that the port can still be examined
    // afterwards.
    form.SaveSettings();

    QVERIFY(!form.MSComm1().PortOpen());
    QCOMPARE(QFileInfo(path).isDir(), folderInPlace);
    // A file that could not be written is said once, not lost in silence.
    const QStringList expected
        = folderInPlace
              ? QStringList{QStringLiteral("Could not save the settings (Setting.ini is not a regular file)")}
              : QStringList{};
    QCOMPARE(console.boxes.Texts(), expected);
}

void SettingsFileSaveTest::DelayAtClose_data()
{
    QTest::addColumn<QString>("delayText");
    QTest::addColumn<bool>("withoutReaction");  // set with the field's signals blocked
    QTest::addColumn<int>("saved");

    // The factor in force before each row is 5.
    QTest::newRow("no number keeps the last good factor") << "abc" << false << 5;
    QTest::newRow("empty keeps the last good factor") << "" << false << 5;
    // The largest 32-bit signed value is 2147483647. The text is refused whole, neither wrapped
    // nor clipped.
    QTest::newRow("beyond 32 bits keeps the last good factor") << "3000000000" << false << 5;
    // 2.5 lies midway between 2 and 3, and the even one is taken; rounding halves up would save 3.
    QTest::newRow("a half goes to the even neighbour") << "2.5" << false << 2;
    QTest::newRow("blanks around are ignored") << " 12 " << false << 12;
    QTest::newRow("negative") << "-3" << false << -3;
    // With the signals blocked the edit is not noticed and 5 stays in force, so the 8 can only
    // come from the field being read at close.
    QTest::newRow("the text is converted once more at close") << "8" << true << 8;
}

void SettingsFileSaveTest::DelayAtClose()
{
    QFETCH(QString, delayText);
    QFETCH(bool, withoutReaction);
    QFETCH(int, saved);

    TestConsole console;
    Form1 &form = console.Form();
    // Puts 5 in force through the field's own reaction, which gives the refused texts a factor to
    // fall back on.
    Ui(form).delayField->setText(QStringLiteral("5"));
    QCOMPARE(form.DelayFactor(), std::int32_t(5));
    {
        // QSignalBlocker accepts a null pointer and then does nothing, so one line serves both
        // kinds of row. The block ends before the close, when signals flow again.
        const QSignalBlocker blocker(withoutReaction ? Ui(form).delayField : nullptr);
        Ui(form).delayField->setText(delayText);
    }

    console.Close();

    QCOMPARE(record(settingsBytes(console.WorkingDirectory()), 6), EncodeInt32(saved));
}

QTEST_MAIN(SettingsFileSaveTest)
#include "tst_settings_save.moc"
