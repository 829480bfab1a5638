/*
 * Runs ReadSettingsFile and WriteSettingsFile on files built byte by byte and checks both the
 * values and the bytes left behind. Reads is called once for each row of Reads_data and compares
 * the values as texts made by Texts. The other tests cover a missing file, a folder under the
 * file's name and a save over existing bytes. Each test makes its own temporary folder, so they
 * share no state and may run in any order.
 */
#include "settings/SettingsFile.h"
#include "settings/SettingsRecords.h"
#include "tests/support/SettingsFileBytes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <limits>

using namespace SettingsRecords;
using namespace SettingsFileBytes;

namespace {

// The file is closed when `file` goes out of scope, so the bytes are written out before the code
// under test opens the path. A failed preparation ends the whole program.
void WriteBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("could not prepare %s", qPrintable(path));
}

// The values as one list of texts, "-" for a value the file does not hold.
QStringList Texts(const StoredSettings &stored)
{
    // The order is fixed as port, line texts, factor, and the expected lists in Reads_data must
    // follow it.
    QStringList out{stored.port ? QString::number(*stored.port) : QStringLiteral("-")};
    for (const auto &text : stored.line)
        out << text.value_or(QStringLiteral("-"));
    out << (stored.factor ? QString::number(*stored.factor) : QStringLiteral("-"));
    return out;
}

}  // namespace

// The settings file as a plain value, with no window: what a file's bytes give,
// and the bytes a save leaves.
class SettingsFileTest : public QObject {
    Q_OBJECT
private slots:
    void Reads_data();
    void Reads();
    void MissingFileIsCreatedEmpty();
    void FolderInItsPlaceGivesNothing();
    void WritesOverTheCurrentBytes();
    void UnwritableFileSaysWhy();
};

void SettingsFileTest::Reads_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("values");  // port, baud, handshaking, format, stop bits, factor

    // The port's record comes first and wellFormedTail() supplies the five after it, so a row can
    // replace the port alone.
    const QByteArray port2 = EncodeNumber(2);
    QTest::newRow("well-formed") << port2 + wellFormedTail()
                                 << QStringList{"2", "2400", "Odd", "7", "2", "5"};
    QTest::newRow("empty file") << QByteArray("") << QStringList(6, "-");
    // Five whole records and two bytes of the sixth remain. Only the factor is lost, and the
    // values before it still count.
    QTest::newRow("cut inside the factor record") << (port2 + wellFormedTail()).left(5 * RecordSize + 2)
                                                  << QStringList{"2", "2400", "Odd", "7", "2", "-"};
    QTest::newRow("a port that is no whole number")
        << EncodeNumber(2.5) + wellFormedTail() << QStringList{"-", "2400", "Odd", "7", "2", "5"};
    // mid(RecordSize) drops the tail's own first record, the baud text. The number takes its place
    // and the later records keep their positions.
    QTest::newRow("a number in a text record is given as its text")
        << port2 + EncodeNumber(9600) + wellFormedTail().mid(RecordSize)
        << QStringList{"2", "9600", "Odd", "7", "2", "5"};
    QTest::newRow("a text record holding NaN gives no text")
        << port2 + EncodeNumber(std::numeric_limits<double>::quiet_NaN()) + wellFormedTail().mid(RecordSize)
        << QStringList{"2", "-", "Odd", "7", "2", "5"};
    QTest::newRow("bytes beyond the six records are ignored")
        << port2 + wellFormedTail() + QByteArray(300, '\xff')
        << QStringList{"2", "2400", "Odd", "7", "2", "5"};
}

void SettingsFileTest::Reads()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, values);
    QTemporaryDir dir;
    WriteBytes(settingsPath(dir.path()), bytes);

    QCOMPARE(Texts(ReadSettingsFile(settingsPath(dir.path()))), values);
    QCOMPARE(settingsBytes(dir.path()), bytes);  // reading writes nothing
}

void SettingsFileTest::MissingFileIsCreatedEmpty()
{
    QTemporaryDir dir;
    QCOMPARE(Texts(ReadSettingsFile(settingsPath(dir.path()))), QStringList(6, "-"));
    // Reading has a side effect here: it leaves an empty file where there was none.
    QVERIFY(QFileInfo(settingsPath(dir.path())).isFile());
    QCOMPARE(QFileInfo(settingsPath(dir.path())).size(), qint64(0));
}

void SettingsFileTest::FolderInItsPlaceGivesNothing()
{
    QTemporaryDir dir;
    // The name has to be the one settingsPath gives, or the read would meet a missing file instead
    // of a folder.
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("Setting.ini")));
    QCOMPARE(Texts(ReadSettingsFile(settingsPath(dir.path()))), QStringList(6, "-"));
}

// The six records replace the file's first bytes; a text too long for its record
// leaves that record as it was, and what lies beyond the records stays.
void SettingsFileTest::WritesOverTheCurrentBytes()
{
    QTemporaryDir dir;
    const QByteArray before = EncodeNumber(2) + wellFormedTail() + "tail bytes";
    WriteBytes(settingsPath(dir.path()), before);
    // The 125 characters are the text too long for its record. It stands second among the texts,
    // so it is aimed at record 3, which holds "Odd" before the save.
    const SettingsToSave values{3, {"9600", QString(125, QLatin1Char('x')), "8", "1"}, -4};

    QString error;
    QVERIFY(WriteSettingsFile(settingsPath(dir.path()), values, &error));

    const QByteArray after = settingsBytes(dir.path());
    // Records are counted from 1 here, so record 1 is the port and record 6 the factor. The bytes
    // behind them start at 6 * RecordSize.
    QCOMPARE(record(after, 1), EncodeNumber(3));
    QCOMPARE(record(after, 2), text("9600"));
    QCOMPARE(record(after, 3), record(before, 3));
    QCOMPARE(record(after, 4), text("8"));
    QCOMPARE(record(after, 5), text("1"));
    QCOMPARE(record(after, 6), EncodeInt32(-4));
    QCOMPARE(after.mid(6 * RecordSize), QByteArray("tail bytes"));
    // Read back, the old "Odd" stands among the new values, so one text that does not fit does not
    // stop the others from being saved.
    QCOMPARE(Texts(ReadSettingsFile(settingsPath(dir.path()))),
             (QStringList{"3", "9600", "Odd", "8", "1", "-4"}));
}

void SettingsFileTest::UnwritableFileSaysWhy()
{
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("Setting.ini")));
    QString error;
    // The values do not matter here, as the folder in the file's place is what makes the save
    // fail.
    QVERIFY(!WriteSettingsFile(settingsPath(dir.path()), SettingsToSave{}, &error));
    QVERIFY(!error.isEmpty());
}

// This main creates no application object, so the tests need no display.
QTEST_APPLESS_MAIN(SettingsFileTest)
#include "tst_settings_file.moc"
