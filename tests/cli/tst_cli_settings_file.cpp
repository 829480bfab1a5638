#include "settings/SettingsRecords.h"
#include "tests/cli/CliRun.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace SettingsRecords;

// The settings file the tool takes its defaults from, by what stands at its name:
// a regular file, directly or through a link, however big, is read (only its
// records); anything else is refused with a word and never blocks the tool.
class CliSettingsFileTest : public QObject {
    Q_OBJECT
private slots:
    void DefaultsByKind_data();
    void DefaultsByKind();
};

namespace {

enum class Kind { Regular, LinkToRegular, Huge, Fifo, DevZeroLink, Folder };

constexpr qint64 HugeSize = qint64(2) << 30;

// Port 3, which reaches no device here: the open that fails names the port read.
const QByteArray Stored = EncodeNumber(3) + *EncodeText("115200") + *EncodeText("None") + *EncodeText("8")
                          + *EncodeText("1") + EncodeInt32(1);

bool Write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

bool Prepare(Kind kind, const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    switch (kind) {
        case Kind::Regular: return Write(path, Stored);
        case Kind::LinkToRegular:
            return Write(path + QStringLiteral(".real"), Stored)
                   && ::symlink((name + ".real").constData(), name.constData()) == 0;
        case Kind::Huge: return Write(path, Stored) && ::truncate(name.constData(), off_t(HugeSize)) == 0;
        case Kind::Fifo: return ::mkfifo(name.constData(), 0644) == 0;
        case Kind::DevZeroLink: return ::symlink("/dev/zero", name.constData()) == 0;
        case Kind::Folder: return QDir().mkdir(path);
    }
    return false;
}

// The largest resident size any finished child of this test reached, in KiB.
long ChildrenPeakKiB()
{
    struct rusage usage = {};
    return ::getrusage(RUSAGE_CHILDREN, &usage) == 0 ? usage.ru_maxrss : -1;
}

}  // namespace
Q_DECLARE_METATYPE(Kind)

void CliSettingsFileTest::DefaultsByKind_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<bool>("named");  // given by --settings; else Setting.ini of the working folder
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("refusal");  // the first line on standard error; empty when read

    const QByteArray notRegular = "vantrelo-cli: could not read the settings (%1 is not a regular file)\n";
    QTest::newRow("regular file") << Kind::Regular << true << 1 << QByteArray();
    QTest::newRow("link to a regular file") << Kind::LinkToRegular << true << 1 << QByteArray();
    QTest::newRow("2 GiB sparse file") << Kind::Huge << true << 1 << QByteArray();
    QTest::newRow("FIFO") << Kind::Fifo << true << 2 << notRegular;
    QTest::newRow("link to /dev/zero") << Kind::DevZeroLink << true << 2 << notRegular;
    QTest::newRow("folder") << Kind::Folder << true << 2 << notRegular;
    // Without --settings the defaults are used, after the word.
    QTest::newRow("FIFO as Setting.ini") << Kind::Fifo << false << 1 << notRegular;
    QTest::newRow("2 GiB Setting.ini") << Kind::Huge << false << 1 << QByteArray();
}

void CliSettingsFileTest::DefaultsByKind()
{
    QFETCH(Kind, kind);
    QFETCH(bool, named);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, refusal);

    QTemporaryDir work;
    QTemporaryDir elsewhere;
    const QString path = named ? elsewhere.filePath(QStringLiteral("board.ini"))
                               : work.filePath(QStringLiteral("Setting.ini"));
    QVERIFY(Prepare(kind, path));
    QStringList args{"read"};
    if (named)
        args += {"--settings", path};

    const CliResult run = RunCli(args, work.path());

    QVERIFY2(run.finished, "the tool did not end");
    QCOMPARE(run.exitCode, exitCode);
    QVERIFY(run.out.isEmpty());
    QList<QByteArray> lines = run.err.split('\n');
    if (!refusal.isEmpty()) {
        const QString shown = named ? path : QStringLiteral("Setting.ini");
        QCOMPARE(lines.takeFirst() + '\n', QString::fromLatin1(refusal).arg(shown).toLocal8Bit());
    }
    // What is left is the open of the port the settings gave: 3 when they were read.
    if (exitCode == 1) {
        const QByteArray port = refusal.isEmpty() ? "Comm3" : "Comm1";
        QVERIFY2(lines.value(0).startsWith("vantrelo-cli: could not open " + port + " (no device"),
                 run.err.constData());
    }
    if (kind == Kind::Huge) {
        QCOMPARE(QFileInfo(path).size(), HugeSize);  // never written
        QVERIFY2(ChildrenPeakKiB() < 512 * 1024, qPrintable(QString::number(ChildrenPeakKiB())));
    }
}

QTEST_GUILESS_MAIN(CliSettingsFileTest)
#include "tst_cli_settings_file.moc"
