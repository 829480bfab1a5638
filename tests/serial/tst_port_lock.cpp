/*
 * Opens and closes a port that leads to a pseudo-terminal and compares the lock file beside it
 * byte by byte. Each test builds a SerialLine, works out the expected lock path from the peer's
 * device name, and then prepares the lock, its folder or the links before calling SetPortOpen. The
 * expected path and text are built here by hand, so a change of format in the serial code shows up
 * as a failure. Helper processes supply PIDs that are running or have ended.
 */
#include "serial/PortLock.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/OpenWatch.h"
#include "tests/support/SerialLine.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <cstdint>
#include <sys/stat.h>
#include <utime.h>

namespace {

// For a peer at /dev/pts/5 this gives LCK..pts_5: the folder below /dev becomes part of the name,
// so pts/5 can't be mistaken for another device called 5.
QString LockFileOf(const SerialLine &line)
{
    const QString name = QFileInfo(line.peer.DevicePath()).fileName();
    return line.links.machine.LockFolder() + QStringLiteral("/LCK..pts_") + name;
}

// A file that can't be opened reads as empty, so a missing lock fails a comparison with a PID text
// instead of stopping the test.
QByteArray ReadAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool WriteAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// The ten-character form every serial program writes.
QByteArray LockNaming(pid_t pid)
{
    // PID 1234 becomes six spaces, the four digits and a newline, 11 bytes in all.
    return QByteArray::number(pid).rightJustified(10, ' ') + '\n';
}

// The older binary form: the PID as a native 4-byte integer.
QByteArray BinaryLockNaming(pid_t pid)
{
    // The fixed-width copy keeps the form at exactly four bytes in the machine's own byte order,
    // with no newline.
    const std::int32_t value = pid;
    return QByteArray(reinterpret_cast<const char *>(&value), sizeof value);
}

}  // namespace

// The lock file serial programs share: taken before the device is opened, honoured
// when another program holds it, removed when stale.
class PortLockTest : public QObject {
    Q_OBJECT
private slots:
    void LockFollowsTheOpen_data();
    void LockFollowsTheOpen();
    void HeldLockRefusesWithoutOpening_data();
    void HeldLockRefusesWithoutOpening();
    void StaleLockIsReplaced_data();
    void StaleLockIsReplaced();
    void FolderThatTakesNoLocks_data();
    void FolderThatTakesNoLocks();
    void AnotherProgramsLockIsKept();
};

void PortLockTest::LockFollowsTheOpen_data()
{
    QTest::addColumn<bool>("throughAnotherLink");
    QTest::newRow("link to the device") << false;
    // Named after the device the links finally reach, so every name for it shares one lock.
    QTest::newRow("link to a link to the device") << true;
}

void PortLockTest::LockFollowsTheOpen()
{
    QFETCH(bool, throughAnotherLink);
    SerialLine line;
    if (throughAnotherLink) {
        // com1 leads to the by-id name, which leads to the pseudo-terminal. The lock is still
        // expected under the pseudo-terminal's name, not under usb-adapter.
        QVERIFY(
            line.links.machine.AddNode(QStringLiteral("serial/by-id/usb-adapter"), line.peer.DevicePath()));
        QVERIFY(
            line.links.Link(1, line.links.machine.DevFolder() + QStringLiteral("/serial/by-id/usb-adapter")));
    }
    const QString lock = LockFileOf(line);
    QVERIFY(!QFile::exists(lock));

    QCOMPARE(line.port.SetPortOpen(true), SerialCode::Ok);
    QCOMPARE(ReadAll(lock), LockNaming(::getpid()));
    // Programs of other accounts have to read the PID to tell whether the holder still runs.
    QCOMPARE(QFileInfo(lock).permissions() & QFile::ReadOther, QFile::ReadOther);
    QCOMPARE(line.port.SetPortOpen(false), SerialCode::Ok);
    QVERIFY(!QFile::exists(lock));
}

void PortLockTest::HeldLockRefusesWithoutOpening_data()
{
    QTest::addColumn<bool>("holderRuns");
    QTest::addColumn<bool>("readable");
    QTest::addColumn<bool>("binary");  // the PID in the older 4-byte form
    QTest::newRow("lock of a running program") << true << true << false;
    QTest::newRow("binary lock of a running program") << true << true << true;
    // Another program has just made its lock and not yet written its PID.
    QTest::newRow("lock being written") << false << true << false;
    QTest::newRow("lock this account may not read") << true << false << false;
}

void PortLockTest::HeldLockRefusesWithoutOpening()
{
    QFETCH(bool, holderRuns);
    QFETCH(bool, readable);
    QFETCH(bool, binary);
    // Permission bits don't stop root from reading, so the unreadable case can't be set up there.
    if (!readable && ::geteuid() == 0)
        QSKIP("root reads every lock");
    SerialLine line;
    RunningProcess holder;
    QVERIFY(holder.pid > 0);
    const QString lock = LockFileOf(line);
    // An empty text stands for the moment between creating the lock and writing the PID. It names
    // no process, yet a fresh one must still refuse the open.
    const QByteArray text
        = !holderRuns ? QByteArray() : (binary ? BinaryLockNaming(holder.pid) : LockNaming(holder.pid));
    QVERIFY(WriteAll(lock, text));
    if (!readable)
        QVERIFY(::chmod(QFile::encodeName(lock).constData(), 0) == 0);
    const QString ptyName = QFileInfo(line.peer.DevicePath()).fileName();
    // The watch has to start before the attempt, or an open of the device would go unseen.
    OpenWatch watch(QFileInfo(line.peer.DevicePath()).path());
    QVERIFY(watch.IsValid());

    QCOMPARE(line.port.SetPortOpen(true), SerialCode::PortInUse);
    // The PID can be compared only when one was written and this account may read it.
    if (holderRuns && readable)
        QCOMPARE(ReadPortLock(line.peer.DevicePath().toStdString()).pid, holder.pid);
    QVERIFY(!line.port.PortOpen());
    QVERIFY(!watch.Opened().contains(ptyName));
    QVERIFY(QFile::exists(lock));
    if (readable)
        QCOMPARE(ReadAll(lock), text);

    // Once the holder is gone the port opens, and the watch sees that open.
    QVERIFY(QFile::remove(lock));
    QCOMPARE(line.port.SetPortOpen(true), SerialCode::Ok);
    // Seeing this open proves that the watch works, so its earlier silence really meant that the
    // device was left alone.
    QVERIFY(watch.Opened().contains(ptyName));
}

void PortLockTest::StaleLockIsReplaced_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("ageSeconds");
    QTest::newRow("lock of an ended program") << LockNaming(EndedProcessPid()) << 0;
    QTest::newRow("binary lock of an ended program") << BinaryLockNaming(EndedProcessPid()) << 0;
    // Age decides here: text without a PID counts as abandoned after an hour, while the fresh
    // empty lock in the test above is honoured.
    QTest::newRow("unreadable lock left long ago") << QByteArray("garbage\n") << 3600;
    // The PID belongs to a running process, but it is this one and no port is open in it, so the
    // lock must not block the open.
    QTest::newRow("this program's lock left behind") << LockNaming(::getpid()) << 0;
}

void PortLockTest::StaleLockIsReplaced()
{
    QFETCH(QByteArray, text);
    QFETCH(int, ageSeconds);
    SerialLine line;
    const QString lock = LockFileOf(line);
    QVERIFY(WriteAll(lock, text));
    if (ageSeconds) {
        // Both the access and the modification time are moved back. Rows with age 0 keep the time
        // of writing.
        const utimbuf times{time(nullptr) - ageSeconds, time(nullptr) - ageSeconds};
        QVERIFY(::utime(QFile::encodeName(lock).constData(), &times) == 0);
    }

    QCOMPARE(line.port.SetPortOpen(true), SerialCode::Ok);
    QCOMPARE(ReadAll(lock), LockNaming(::getpid()));
    // Ours now: a second component of this program is refused.
    SerialPort second;
    QCOMPARE(second.SetPortOpen(true), SerialCode::PortInUse);
}

void PortLockTest::FolderThatTakesNoLocks_data()
{
    QTest::addColumn<bool>("folderExists");
    QTest::newRow("missing folder") << false;
    QTest::newRow("read-only folder") << true;
}

void PortLockTest::FolderThatTakesNoLocks()
{
    QFETCH(bool, folderExists);
    if (folderExists && ::geteuid() == 0)
        QSKIP("root writes into a read-only folder");
    SerialLine line;
    const QString folder = line.links.machine.Root() + QStringLiteral("/locks");
    if (folderExists) {
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0555) == 0);
    }
    // Set after SerialLine is built, so that this folder replaces the lock folder that applied
    // before.
    ScopedEnv lockFolder("VANTRELO_LOCK_DIR", folder);

    QCOMPARE(line.port.SetPortOpen(true), SerialCode::Ok);
    // This holds for a missing folder as well as for an empty one.
    QVERIFY(QDir(folder).isEmpty());
    // Without a lock file the device is still held exclusively.
    SerialPort second;
    QCOMPARE(second.SetPortOpen(true), SerialCode::PortInUse);
    QCOMPARE(line.port.SetPortOpen(false), SerialCode::Ok);
    // The same component succeeds once the first has closed, so the refusal came from the first
    // one's hold and closing releases it.
    QCOMPARE(second.SetPortOpen(true), SerialCode::Ok);
}

void PortLockTest::AnotherProgramsLockIsKept()
{
    SerialLine line;
    RunningProcess other;
    QVERIFY(other.pid > 0);
    const QString lock = LockFileOf(line);
    QCOMPARE(line.port.SetPortOpen(true), SerialCode::Ok);
    // Another program removed our lock as it saw fit and wrote its own.
    QVERIFY(QFile::remove(lock));
    QVERIFY(WriteAll(lock, LockNaming(other.pid)));
    // Closing must not remove the lock by its path alone: the file there now names another
    // process, and deleting it would expose that program's port.
    QCOMPARE(line.port.SetPortOpen(false), SerialCode::Ok);
    QCOMPARE(ReadAll(lock), LockNaming(other.pid));
}

// The test main creates no application object. The moc output is included below because the
// Q_OBJECT class is declared in this source file.
QTEST_APPLESS_MAIN(PortLockTest)
#include "tst_port_lock.moc"
