#include "app/Form1.h"
#include "settings/SettingsRecords.h"
#include "tests/support/FormControls.h"
#include "tests/support/SettingsFileBytes.h"
#include "tests/support/TestConsole.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace SettingsRecords;
using namespace SettingsFileBytes;

// What stands in the place of "Setting.ini" at start and at close: only a regular
// file (found directly or through a link) is read and written; anything else gives
// the defaults and a word, and is left as it was. A huge file is never read whole.
class SettingsFileKindsTest : public QObject {
    Q_OBJECT
private slots:
    void LoadAndSaveByKind_data();
    void LoadAndSaveByKind();
};

namespace {

enum class Kind { Regular, Fifo, DevZeroLink, Folder, LinkToRegular, UnwritableFolder, Huge };

// A sparse file this big: read whole, it would take 2 GiB of memory.
constexpr qint64 HugeSize = qint64(2) << 30;
// Far more than the records and what start-up reads of its own, far less than the
// huge file.
constexpr qint64 MostBytesRead = qint64(64) << 20;

const QByteArray Stored = EncodeNumber(3) + wellFormedTail();  // Comm3, 2400, Odd, 7, 2

// A counter of /proc/self/io or /proc/self/status ("rchar", "VmHWM").
qint64 ProcCounter(const char *file, const QByteArray &name)
{
    QFile proc(QString::fromLatin1(file));
    if (!proc.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : proc.readAll().split('\n')) {
        if (line.startsWith(name + ':'))
            return line.mid(name.size() + 1).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

bool Write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray Head(const QString &path, qint64 size)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.read(size) : QByteArray();
}

bool Prepare(Kind kind, const QString &dir)
{
    const QString path = settingsPath(dir);
    const QByteArray name = QFile::encodeName(path);
    switch (kind) {
        case Kind::Regular:
        case Kind::UnwritableFolder: return Write(path, Stored);
        case Kind::Fifo: return ::mkfifo(name.constData(), 0644) == 0;
        case Kind::DevZeroLink: return ::symlink("/dev/zero", name.constData()) == 0;
        case Kind::Folder: return QDir().mkdir(path);
        case Kind::LinkToRegular:
            // A relative link, resolved from the folder it lies in.
            return QDir(dir).mkdir(QStringLiteral("store"))
                   && Write(dir + QStringLiteral("/store/real.ini"), Stored)
                   && ::symlink("store/real.ini", name.constData()) == 0;
        case Kind::Huge: return Write(path, Stored) && ::truncate(name.constData(), off_t(HugeSize)) == 0;
    }
    return false;
}

}  // namespace
Q_DECLARE_METATYPE(Kind)

void SettingsFileKindsTest::LoadAndSaveByKind_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<bool>("regular");  // read and written; otherwise refused

    QTest::newRow("regular file") << Kind::Regular << true;
    QTest::newRow("FIFO") << Kind::Fifo << false;
    QTest::newRow("link to /dev/zero") << Kind::DevZeroLink << false;
    QTest::newRow("folder") << Kind::Folder << false;
    QTest::newRow("link to a regular file") << Kind::LinkToRegular << true;
    QTest::newRow("writable file in a folder the user may not write") << Kind::UnwritableFolder << true;
    QTest::newRow("2 GiB sparse file") << Kind::Huge << true;
}

void SettingsFileKindsTest::LoadAndSaveByKind()
{
    QFETCH(Kind, kind);
    QFETCH(bool, regular);
    if (kind == Kind::UnwritableFolder && ::geteuid() == 0)
        QSKIP("root writes into any folder");

    TestConsole console(QByteArray(), TestConsole::Start::Later);
    const QString dir = console.WorkingDirectory();
    const QString path = settingsPath(dir);
    QVERIFY(Prepare(kind, dir));
    if (kind == Kind::UnwritableFolder)
        QVERIFY(QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    const qint64 readBefore = ProcCounter("/proc/self/io", "rchar");
    const qint64 peakBefore = ProcCounter("/proc/self/status", "VmHWM");

    console.Launch();
    Form1 &form = console.Form();
    const QStringList loaded{Ui(form).portField->currentText(), Ui(form).baudField->currentText(),
                             Ui(form).handshakingField->currentText()};
    QCOMPARE(loaded,
             regular ? QStringList({"Comm3", "2400", "Odd"}) : QStringList({"Comm1", "1200", "None"}));
    const QString refused = QStringLiteral("Setting.ini is not a regular file");
    if (!regular)
        QTRY_COMPARE(console.boxes.Texts(),
                     QStringList{QStringLiteral("Could not read the settings (%1)").arg(refused)});

    Ui(form).baudField->setEditText(QStringLiteral("9600"));
    console.boxes.Reset();
    console.Close();

    QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    if (!regular) {
        QCOMPARE(console.boxes.Texts(),
                 QStringList{QStringLiteral("Could not save the settings (%1)").arg(refused)});
        // Left as it was: nothing was written there or put in its place.
        const QFileInfo info(path);
        QCOMPARE(info.isSymLink(), kind == Kind::DevZeroLink);
        QCOMPARE(info.isDir(), kind == Kind::Folder);
        if (kind == Kind::Fifo) {
            struct stat st = {};
            QVERIFY(::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISFIFO(st.st_mode));
        }
        QCOMPARE(QDir(dir)
                     .entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot)
                     .filter("Setting"),
                 QStringList{"Setting.ini"});
        return;
    }
    QVERIFY(console.boxes.seen.isEmpty());
    const QString written = kind == Kind::LinkToRegular ? dir + QStringLiteral("/store/real.ini") : path;
    const QByteArray head = Head(written, 4 * RecordSize);
    QCOMPARE(record(head, 1), EncodeNumber(3));
    QCOMPARE(record(head, 2), text("9600"));
    QCOMPARE(record(head, 3), text("Odd"));
    if (kind == Kind::LinkToRegular) {
        QCOMPARE(QFileInfo(path).symLinkTarget(), QFileInfo(written).absoluteFilePath());
        QCOMPARE(QDir(dir).entryList(QDir::Files | QDir::Hidden), QStringList{"Setting.ini"});
    }
    if (kind == Kind::Huge) {
        // Kept at its size, and neither read whole nor held in memory, at start or at close.
        QCOMPARE(QFileInfo(path).size(), HugeSize);
        const qint64 bytesRead = ProcCounter("/proc/self/io", "rchar") - readBefore;
        QVERIFY2(bytesRead < MostBytesRead, qPrintable(QString::number(bytesRead)));
        const qint64 peakGrowthKiB = ProcCounter("/proc/self/status", "VmHWM") - peakBefore;
        QVERIFY2(peakGrowthKiB < (MostBytesRead >> 10) * 4, qPrintable(QString::number(peakGrowthKiB)));
    }
}

QTEST_MAIN(SettingsFileKindsTest)
#include "tst_settings_file_kinds.moc"
