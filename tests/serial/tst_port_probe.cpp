/*
 * Sets up a port in a given condition, asks ProbePort about it and compares state, device, route,
 * holder and reason. Links, fake sysfs entries and lock files provide the conditions, and a
 * pseudo-terminal stands in for the serial line. Further tests make a real open fail and check
 * that OpenFailureReason finds the right words for the code it returned. The pure text functions
 * are checked first, on fixed arguments.
 */
#include "serial/PortLock.h"
#include "serial/PortProbe.h"
#include "serial/PortProbeText.h"
#include "serial/SerialPort.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/PortLinks.h"
#include "tests/support/PtyPeer.h"

#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

// The path comes from PortLockPath, so the lock lies where the probe will look for this device. A
// short write counts as failure.
bool WriteLock(const QString &device, const QByteArray &text)
{
    QFile lock(QString::fromStdString(PortLockPath(device.toStdString())));
    return lock.open(QIODevice::WriteOnly | QIODevice::Truncate) && lock.write(text) == text.size();
}

QByteArray LockText(pid_t pid)
{
    return QByteArray::fromStdString(PortLockText(pid));
}

}  // namespace

// Whether a port could be opened now, and the words for why not, decided without
// opening the device.
class PortProbeTest : public QObject {
    Q_OBJECT
private slots:
    void ReasonTexts_data();
    void ReasonTexts();
    void ProbeStates_data();
    void ProbeStates();
    void NoPermission_data();
    void NoPermission();
    void ReasonsAfterFailedOpen_data();
    void ReasonsAfterFailedOpen();
};

void PortProbeTest::ReasonTexts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    QTest::newRow("1st") << Ordinal(1) << "1st";
    QTest::newRow("2nd") << Ordinal(2) << "2nd";
    QTest::newRow("3rd") << Ordinal(3) << "3rd";
    QTest::newRow("4th") << Ordinal(4) << "4th";
    // These end in 1, 2 and 3 but take th. The three results are joined into one string so that a
    // single row covers them.
    QTest::newRow("11th to 13th") << Ordinal(11) + Ordinal(12) + Ordinal(13) << "11th12th13th";
    QTest::newRow("21st 22nd 23rd") << Ordinal(21) + Ordinal(22) + Ordinal(23) << "21st22nd23rd";
    // 111 ends in 11, so the exception has to be decided by the last two digits and not by the
    // whole number.
    QTest::newRow("111th") << Ordinal(111) << "111th";

    QTest::newRow("missing link target")
        << MissingLinkTargetReason(1, "/dev/ttyUSB7")
        << "no device: the link com1 points to /dev/ttyUSB7, which does not exist";
    // The first argument is the number asked for, the second is how many ports the machine has.
    // With one port the noun is singular, and the ordinal follows the number asked for.
    QTest::newRow("one machine port")
        << BeyondMachinePortsReason(2, 1)
        << "no device: the machine has only 1 serial port and Comm2 would be the 2nd";
    QTest::newRow("several machine ports")
        << BeyondMachinePortsReason(4, 3)
        << "no device: the machine has only 3 serial ports and Comm4 would be the 4th";
    // With no ports at all the sentence changes, since "only 0 serial ports" would read badly.
    QTest::newRow("no machine port") << BeyondMachinePortsReason(1, 0)
                                     << "no device: the machine has no serial port for Comm1";
    QTest::newRow("permission") << PermissionReason("/dev/ttyUSB0", "dialout")
                                << "/dev/ttyUSB0: permission denied; join the dialout group and log in again";
    QTest::newRow("in use, holder known")
        << InUseReason("/dev/ttyUSB0", 1234) << "/dev/ttyUSB0 is in use by another program (process 1234)";
    // A holder of 0 means that the PID is unknown, and the part in brackets is left out.
    QTest::newRow("in use, holder unknown")
        << InUseReason("/dev/ttyUSB0", 0) << "/dev/ttyUSB0 is in use by another program";
    QTest::newRow("not a serial line")
        << NotSerialLineReason("/dev/null") << "/dev/null is not a serial line";
}

void PortProbeTest::ReasonTexts()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(text, expected);
}

namespace {

// Each value selects one case of the switch in ProbeStates, which turns it into links, sysfs
// entries, locks or an open port. The rows can then stay plain data although the paths and PIDs
// exist only at run time.
enum class Setup {
    PtyLink,
    DanglingLink,
    BeyondMachine,
    MachinePort,
    PlainFile,
    CharDeviceOfAnotherKind,
    TtyWithoutLine,
    EmptySlot,
    LockOfRunningProgram,
    LockOfEndedProgram,
    OpenHere,
};

}  // namespace

void PortProbeTest::ProbeStates_data()
{
    QTest::addColumn<Setup>("setup");
    QTest::addColumn<PortState>("state");
    QTest::addColumn<QString>("route");
    // In the reason, %dev stands for the device and %pid for the lock's holder.
    QTest::addColumn<QString>("reason");

    QTest::newRow("link to a pseudo-terminal") << Setup::PtyLink << PortState::Available << "the link com1"
                                               << "";
    QTest::newRow("link to a missing device")
        << Setup::DanglingLink << PortState::NoDevice << "the link com1"
        << "no device: the link com1 points to %dev, which does not exist";
    // The route is empty because neither a link nor a machine port answers to this number.
    QTest::newRow("number beyond the machine's ports")
        << Setup::BeyondMachine << PortState::NoDevice << ""
        << "no device: the machine has only 1 serial port and Comm2 would be the 2nd";
    QTest::newRow("the machine's own port")
        << Setup::MachinePort << PortState::Available << "the machine's 1st serial port"
        << "";
    QTest::newRow("plain file") << Setup::PlainFile << PortState::NotSerialLine << "the link com1"
                                << "%dev is not a serial line";
    QTest::newRow("device of another kind")
        << Setup::CharDeviceOfAnotherKind << PortState::NotSerialLine << "the link com1"
        << "%dev is not a serial line";
    QTest::newRow("terminal without a line")
        << Setup::TtyWithoutLine << PortState::NotSerialLine << "the link com1"
        << "%dev is not a serial line";
    QTest::newRow("empty serial slot") << Setup::EmptySlot << PortState::NoDevice << "the link com1"
                                       << "no device: %dev has no UART behind it";
    QTest::newRow("locked by a running program")
        << Setup::LockOfRunningProgram << PortState::InUse << "the link com1"
        << "%dev is in use by another program (process %pid)";
    // The holder is expected to be 0 as well: the PID of an ended program must not be reported as
    // a holder.
    QTest::newRow("lock of an ended program")
        << Setup::LockOfEndedProgram << PortState::Available << "the link com1"
        << "";
    QTest::newRow("open in this program") << Setup::OpenHere << PortState::OpenHere << "the link com1"
                                          << "%dev is already open in this program";
}

// The switch prepares the condition and leaves the expected results in number, device and pid.
// com1 is then linked where the case needs it, and the probe runs last. The defaults describe a
// plain link to the pseudo-terminal, so a case sets only what differs.
void PortProbeTest::ProbeStates()
{
    QFETCH(Setup, setup);
    QFETCH(PortState, state);
    QFETCH(QString, route);
    QFETCH(QString, reason);

    PortLinks links;
    PtyPeer peer;
    RunningProcess holder;
    SerialPort port;
    FakeMachine &machine = links.machine;
    int number = 1;
    QString device = peer.DevicePath();
    qint64 pid = 0;
    // The sysfs entries below describe /dev/zero and /dev/tty as the kernel would
    // describe other devices; only their numbers are looked up, nothing opens them.
    struct stat info = {};
    switch (setup) {
        case Setup::PtyLink: break;
        case Setup::DanglingLink: device = links.Folder() + QStringLiteral("/gone"); break;
        case Setup::BeyondMachine:
            QVERIFY(machine.AddTty(QStringLiteral("ttyUSB0")));
            // Without its dangling link, number 2 falls through to the machine's own ports, of
            // which there is one. The expected device is cleared because the probe has none to
            // name.
            QVERIFY(links.Unlink(2));
            number = 2;
            device.clear();
            break;
        case Setup::MachinePort:
            QVERIFY(machine.AddTty(QStringLiteral("ttyUSB0")));
            // The node in the fake dev folder leads to the pseudo-terminal, which gives the port
            // something that can be opened. The probe is expected to report the ttyUSB0 path, not
            // the pseudo-terminal behind it.
            QVERIFY(machine.AddNode(QStringLiteral("ttyUSB0"), peer.DevicePath()));
            QVERIFY(links.Unlink(1));
            device = machine.DevFolder() + QStringLiteral("/ttyUSB0");
            break;
        case Setup::PlainFile:
            device = machine.DevFolder() + QStringLiteral("/plain");
            QVERIFY(machine.AddNode(QStringLiteral("plain")));
            break;
        case Setup::CharDeviceOfAnotherKind:
            device = QStringLiteral("/dev/zero");
            QVERIFY(::stat("/dev/zero", &info) == 0);
            // The entry is filed under the real device's major and minor numbers, since that is
            // how a device node is matched to its sysfs entry. The subsystem mem marks it as no
            // terminal.
            QVERIFY(machine.AddCharDevice(::major(info.st_rdev), ::minor(info.st_rdev), QStringLiteral("mem"),
                                          false));
            break;
        case Setup::TtyWithoutLine:
            device = QStringLiteral("/dev/tty");
            QVERIFY(::stat("/dev/tty", &info) == 0);
            // The subsystem is tty this time, but the last argument says that no device stands
            // behind it. Being a terminal is not enough to count as a serial line.
            QVERIFY(machine.AddCharDevice(::major(info.st_rdev), ::minor(info.st_rdev), QStringLiteral("tty"),
                                          false));
            break;
        case Setup::EmptySlot: {
            device = QStringLiteral("/dev/zero");
            QVERIFY(::stat("/dev/zero", &info) == 0);
            // Both conditions that failed in the two cases above are met here, so that the type
            // file alone decides the result.
            QVERIFY(machine.AddCharDevice(::major(info.st_rdev), ::minor(info.st_rdev), QStringLiteral("tty"),
                                          true));
            // On Linux /dev/zero is 1:5, so the file is sys/dev/char/1:5/type below the fake root.
            // A type of 0 tells the probe that the slot has no UART.
            QFile type(machine.Root()
                       + QStringLiteral("/sys/dev/char/%1:%2/type")
                             .arg(::major(info.st_rdev))
                             .arg(::minor(info.st_rdev)));
            QVERIFY(type.open(QIODevice::WriteOnly) && type.write("0\n") == 2);
            break;
        }
        case Setup::LockOfRunningProgram:
            // A child process that failed to start would put a useless PID into the lock, so that
            // is ruled out first.
            QVERIFY(holder.pid > 0);
            QVERIFY(WriteLock(device, LockText(holder.pid)));
            pid = holder.pid;
            break;
        case Setup::LockOfEndedProgram: QVERIFY(WriteLock(device, LockText(EndedProcessPid()))); break;
        case Setup::OpenHere:
            // The link must exist before the open, because the port reaches the device through
            // com1. Linking again after the switch sets the same target.
            QVERIFY(links.Link(1, device));
            QCOMPARE(port.SetPortOpen(true), SerialCode::Ok);
            pid = ::getpid();
            break;
    }
    // The two machine-port cases have removed their links on purpose. Linking com1 again would
    // hide the machine's port behind the link.
    if (number == 1 && setup != Setup::MachinePort)
        QVERIFY(links.Link(1, device));

    const PortProbe probe = ProbePort(number);
    QCOMPARE(probe.port, number);
    QCOMPARE(probe.state, state);
    QCOMPARE(probe.device, device);
    QCOMPARE(probe.route, route);
    QCOMPARE(probe.holderPid, pid);
    // The placeholders are filled in on a copy of the row's text. Rows without placeholders pass
    // through unchanged.
    QCOMPARE(probe.reason, QString(reason).replace("%dev", device).replace("%pid", QString::number(pid)));
    // A probe leaves a stale lock where it is: only an open removes it.
    if (setup == Setup::LockOfEndedProgram)
        QVERIFY(QFile::exists(QString::fromStdString(PortLockPath(device.toStdString()))));
}

void PortProbeTest::NoPermission_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("who");  // who may open it, %group its group

    // The device is this account's own: its owner's bits decide, and no group would
    // help, so none is offered to join.
    QTest::newRow("nobody may open it") << 0 << "root";
    // Unix checks the owner's bits first and stops there, so with mode 0060 the owner is refused
    // even as a member of the group.
    QTest::newRow("only its group may open it, not its owner")
        << int(S_IRGRP | S_IWGRP) << "root and the %group group";
}

void PortProbeTest::NoPermission()
{
    QFETCH(int, mode);
    QFETCH(QString, who);
    // Root passes permission checks whatever the mode is, so no refusal could be seen.
    if (::geteuid() == 0)
        QSKIP("root may open every device");
    PortLinks links;
    PtyPeer peer;
    QVERIFY(links.Link(1, peer.DevicePath()));
    const QByteArray path = QFile::encodeName(peer.DevicePath());
    QVERIFY(::chmod(path.constData(), mode_t(mode)) == 0);
    const QFileInfo node(peer.DevicePath());
    // The first call fills %1 and %2 together, the later ones take %3 and %4. The mode is printed
    // in octal, four digits wide: S_IRGRP | S_IWGRP gives 0060, and 0 gives 0000.
    const QString reason
        = QStringLiteral("%1: permission denied; owned by %2 with mode %3: only %4 can open it")
              .arg(peer.DevicePath(), node.owner())
              .arg(mode, 4, 8, QLatin1Char('0'))
              .arg(QString(who).replace(QStringLiteral("%group"), node.group()));
    const PortProbe probe = ProbePort(1);
    QCOMPARE(probe.state, PortState::NoPermission);
    QCOMPARE(probe.reason, reason);
    // The probe predicted the refusal from the node's mode. The open must now meet it, and both
    // must explain it with the same sentence.
    SerialPort port;
    const SerialCode code = port.SetPortOpen(true);
    QCOMPARE(code, SerialCode::PermissionDenied);
    QCOMPARE(OpenFailureReason(1, code), reason);
}

void PortProbeTest::ReasonsAfterFailedOpen_data()
{
    QTest::addColumn<QString>("device");
    QTest::addColumn<bool>("heldElsewhere");
    QTest::addColumn<SerialCode>("code");
    QTest::addColumn<QString>("reason");

    // sysfs of the test's machine says nothing of /dev/null: only the open finds out.
    QTest::newRow("device that is no terminal")
        << "/dev/null" << false << SerialCode::NotSerialLine << "/dev/null is not a serial line";
    // "pty" and "missing" are keywords that the test swaps for real paths. Without a lock file
    // nothing names the holder, so the reason has no process number.
    QTest::newRow("held by a program that writes no lock")
        << "pty" << true << SerialCode::PortInUse << "%dev is in use by another program";
    QTest::newRow("link to a missing device")
        << "missing" << false << SerialCode::NoSuchPort
        << "no device: the link com1 points to %dev, which does not exist";
}

void PortProbeTest::ReasonsAfterFailedOpen()
{
    QFETCH(QString, device);
    QFETCH(bool, heldElsewhere);
    QFETCH(SerialCode, code);
    QFETCH(QString, reason);
    PortLinks links;
    PtyPeer peer;
    if (device == QLatin1String("pty"))
        device = peer.DevicePath();
    else if (device == QLatin1String("missing"))
        device = links.Folder() + QStringLiteral("/missing");
    QVERIFY(links.Link(1, device));
    // This second descriptor plays the other program. A flock belongs to the open file, not to the
    // process, so it also shuts out an open made from this same process. O_NOCTTY keeps the
    // pseudo-terminal from becoming the controlling terminal.
    const int other = heldElsewhere ? ::open(QFile::encodeName(device).constData(), O_RDWR | O_NOCTTY) : -1;
    if (heldElsewhere)
        QVERIFY(other >= 0 && ::flock(other, LOCK_EX | LOCK_NB) == 0);

    SerialPort port;
    const SerialCode opened = port.SetPortOpen(true);
    // The reason is asked for while the other descriptor still holds the device, as it would be
    // right after a failed open.
    const QString got = OpenFailureReason(1, opened);
    // Closed before the comparisons, because a failing one returns from the function and would
    // leave the descriptor open.
    if (other >= 0)
        ::close(other);
    QCOMPARE(opened, code);
    QCOMPARE(got, QString(reason).replace("%dev", device));
}

QTEST_APPLESS_MAIN(PortProbeTest)
#include "tst_port_probe.moc"
