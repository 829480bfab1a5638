/*
 * Checks what the command-line tool reports when its arguments are wrong or a port cannot be
 * opened, and also its port list, help and version. Pseudo-terminals stand in for serial lines,
 * and their speed and received bytes show whether the tool touched them. File modes do not hold
 * root back, so under root the permission checks run the tool as the user nobody, or are skipped
 * when that user cannot reach it. Links and modes are set before the tool starts, as it looks at
 * them only while it runs.
 */
#include "serial/SerialPort.h"
#include "tests/cli/CliRun.h"
#include "tests/support/PtyPeer.h"

#include <QFile>
#include <QTest>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

// What a script sees when something is wrong: the exit status (1 for the line or
// the board, 2 for usage) and exactly one line on standard error; and `ports`,
// which says the same about each port without opening it.
class CliErrorsTest : public QObject {
    Q_OBJECT
private slots:
    void UsageErrorsOpenNothing_data();
    void UsageErrorsOpenNothing();
    void OpenFailures_data();
    void OpenFailures();
    void NoPermission();
    void PortsWithoutOpening();
    void HelpAndVersion();
};

namespace {

// Lets the unprivileged user reach a test's folders and files.
void OpenToAll(const QString &path, mode_t mode = 0755)
{
    ::chmod(path.toLocal8Bit().constData(), mode);
}

}  // namespace

void CliErrorsTest::UsageErrorsOpenNothing_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("error");
    QTest::newRow("bad option") << QStringList{
        "read", "--jsn"} << QByteArray("vantrelo-cli: unknown option --jsn (see vantrelo-cli --help)\n");
    QTest::newRow("no command") << QStringList{"--port", "1"}
                                << QByteArray(
                                       "vantrelo-cli: no command given (ports, read, apply, drive, send, "
                                       "monitor or bridge) (see vantrelo-cli --help)\n");
    // Here the refusal is worded as a failed update, with no pointer to the help, but it still
    // counts as a usage error with exit code 2.
    QTest::newRow("alarm of three digits")
        << QStringList{"apply", "--alarm", "250:00"}
        << QByteArray("vantrelo-cli: could not update the system (the alarm hours "
                      "field has more than two characters)\n");
    QTest::newRow("speed 12") << QStringList{"drive", "F", "--speed", "12"}
                              << QByteArray("vantrelo-cli: invalid value \"12\" for --speed (0 to 9) (see "
                                            "vantrelo-cli --help)\n");
    // The argument is \x4, with one hex digit where the escape needs two.
    QTest::newRow("bad escape") << QStringList{"send", "\\x4"}
                                << QByteArray(
                                       "vantrelo-cli: bad escape \"\\x4\" in the text (use \\r, \\n, \\t, "
                                       "\\\\ or \\xHH) (see vantrelo-cli --help)\n");
    QTest::newRow("missing settings file") << QStringList{"read", "--settings", "no-such.ini"}
                                           << QByteArray("vantrelo-cli: could not read the settings file "
                                                         "no-such.ini (no such file)\n");
}

void CliErrorsTest::UsageErrorsOpenNothing()
{
    QFETCH(QStringList, args);
    QFETCH(QByteArray, error);
    PortLinks links;
    PtyPeer peer;
    links.Link(1, peer.DevicePath());
    QTemporaryDir work;
    // The speed is kept to tell later whether the line was set, since FastLine asks for 115200.
    const int baudBefore = peer.BaudRate();
    const CliResult run = RunCli(args + FastLine, work.path());
    QVERIFY(run.finished);
    QCOMPARE(run.exitCode, 2);
    QCOMPARE(run.err, error);
    QVERIFY(run.out.isEmpty());
    // If the line already stood at 115200, an equal speed afterwards would prove nothing.
    QVERIFY(baudBefore != 115200);
    QCOMPARE(peer.BaudRate(), baudBefore);  // the line was never opened and set
    QCOMPARE(peer.ReceiveAll(), QByteArray());
}

void CliErrorsTest::OpenFailures_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("no device behind the port") << "no device";
    QTest::newRow("a path that does not exist") << "missing path";
    QTest::newRow("a path that is no terminal") << "plain file";
    QTest::newRow("in use by another open") << "in use";
    QTest::newRow("line settings the line cannot take") << "settings";
}

void CliErrorsTest::OpenFailures()
{
    QFETCH(QString, how);
    PortLinks links;
    PtyPeer peer;
    // Only Comm1 is linked to the pseudo-terminal. The cases that name no port or device fall to
    // it, while Comm2 has no device behind it.
    links.Link(1, peer.DevicePath());
    QTemporaryDir work;
    SerialPort holder;  // the window, or another tool, holding the line
    QStringList args{"read"};
    QByteArray error;
    if (how == "no device") {
        args += {"--port", "2"};
        // The trailing space marks this as the start of the message only; the check below then
        // tests the start and the end and leaves the path between them open.
        error
            = "could not open Comm2 (no device: the link com2 points to ";  // a path of the test's, then more
    } else if (how == "missing path") {
        const QString path = work.filePath("ttyNone");
        args += {"--device", path};
        error = "could not open " + path.toLocal8Bit() + " (no device: " + path.toLocal8Bit()
                + " does not exist)";
    } else if (how == "plain file") {
        const QString path = work.filePath("notes.txt");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        args += {"--device", path};
        error = "could not open " + path.toLocal8Bit() + " (" + path.toLocal8Bit() + " is not a serial line)";
    } else if (how == "in use") {
        // The test process itself holds the line, so the process number in the message must be its
        // own. The holder has to stay open until the tool has run.
        QCOMPARE(holder.SetCommPort(1), SerialCode::Ok);
        QCOMPARE(holder.SetPortOpen(true), SerialCode::Ok);
        error = "could not open Comm1 (" + peer.DevicePath().toLocal8Bit()
                + " is in use by another program (process " + QByteArray::number(::getpid()) + "))";
    } else {
        args += {"--line", "9600,N,4,1"};  // parses, but no line takes four data bits
        error = "could not open Comm1 (" + peer.DevicePath().toLocal8Bit() + ": line settings not supported)";
    }
    const CliResult run = RunCli(args, work.path());
    QVERIFY(run.finished);
    QCOMPARE(run.exitCode, 1);
    if (error.endsWith(' '))
        QVERIFY2(run.err.startsWith("vantrelo-cli: " + error)
                     && run.err.endsWith(", which does not exist)\n"),
                 run.err.constData());
    else
        QCOMPARE(run.err, "vantrelo-cli: " + error + '\n');
    QVERIFY(run.out.isEmpty());
    // Nothing reached a line held by someone else.
    QCOMPARE(peer.ReceiveAll(), QByteArray());
}

void CliErrorsTest::NoPermission()
{
    PtyPeer peer;
    QTemporaryDir work;
    OpenToAll(work.path());
    const QByteArray device = peer.DevicePath().toLocal8Bit();
    QByteArray reason = "permission denied";
    const bool asNobody = ::geteuid() == 0;  // see RunAsNobodyWhenRoot
    if (asNobody && !NobodyCanRunTheTool())
        QSKIP("the user nobody cannot reach the tool where it was built");
    const struct group *dialout = getgrnam("dialout");
    // Changing the group this way needs root, and the user nobody stays outside it because the
    // drop clears the extra groups too. The message then names a remedy that the other branch does
    // not expect.
    if (asNobody && dialout) {
        // A serial port as the system sets one up: open to its group only, a
        // group the user could join.
        QCOMPARE(::chown(device.constData(), 0, dialout->gr_gid), 0);
        QCOMPARE(::chmod(device.constData(), 0660), 0);
        reason += "; join the dialout group and log in again";
    } else {
        // A device whose mode lets nobody in: no group would help.
        QCOMPARE(::chmod(device.constData(), 0), 0);
        // The pseudo-terminal belongs to the user who runs the test, so the owner in the message
        // is looked up from the effective user id.
        const struct passwd *owner = getpwuid(::geteuid());
        QVERIFY(owner);
        reason += QByteArray("; owned by ") + owner->pw_name + " with mode 0000: only root can open it";
    }
    // Outside root the preparation changes nothing, and the tool runs as the same user as the
    // test.
    const CliResult run = RunCli({"read", "--device", peer.DevicePath()}, work.path(),
                                 [](QProcess &p) { RunAsNobodyWhenRoot(p); });
    QVERIFY(run.finished);
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(run.err, "vantrelo-cli: could not open " + device + " (" + reason + ")\n");
}

void CliErrorsTest::PortsWithoutOpening()
{
    if (::geteuid() == 0 && !NobodyCanRunTheTool())
        QSKIP("the user nobody cannot reach the tool where it was built");
    PortLinks links;
    // Two levels are cut from the folder's path: /tmp/x/a/b gives /tmp/x/a from dir() and /tmp/x
    // from section(). A temporary folder starts with access for its owner only, which would keep
    // the user nobody out.
    OpenToAll(QFileInfo(links.Folder()).dir().path().section('/', 0, -2));  // the private config folder
    QTemporaryDir work;
    OpenToAll(work.path());
    // The lock folder is read by everyone, as /run/lock is.
    for (const QString &folder :
         {links.machine.Root(), links.machine.Root() + "/run", links.machine.LockFolder()})
        OpenToAll(folder);
    PtyPeer free, held, locked;
    // Mode 0666 lets the user nobody open both, so being held is what sets Comm3 apart from Comm1.
    for (const PtyPeer *p : {&free, &held})
        OpenToAll(p->DevicePath(), 0666);
    OpenToAll(locked.DevicePath(), 0);
    links.Link(1, free.DevicePath());
    links.Link(3, held.DevicePath());
    links.Link(4, locked.DevicePath());
    SerialPort holder;
    QCOMPARE(holder.SetCommPort(3), SerialCode::Ok);
    QCOMPARE(holder.SetPortOpen(true), SerialCode::Ok);

    const int baudBefore = free.BaudRate();
    const CliResult run
        = RunCli(QStringList{"ports"} + FastLine, work.path(), [](QProcess &p) { RunAsNobodyWhenRoot(p); });
    QCOMPARE(run.exitCode, 0);
    QVERIFY(run.err.isEmpty());
    // Comm2 has no link, yet it keeps its line, with a dash in place of a path. Tabs part the
    // fields, and the ports come in number order.
    QCOMPARE(QString::fromLocal8Bit(run.out),
             QStringLiteral(
                 "Comm1\t%1\tavailable\nComm2\t-\tno device\nComm3\t%2\tin use\nComm4\t%3\tno permission\n")
                 .arg(free.DevicePath(), held.DevicePath(), locked.DevicePath()));
    QCOMPARE(free.BaudRate(), baudBefore);  // not opened and set
}

void CliErrorsTest::HelpAndVersion()
{
    QTemporaryDir work;
    // No links are set up: --help ends the run with status 0 even after a command that would open
    // a port.
    const CliResult help = RunCli({"read", "--help"}, work.path());
    QCOMPARE(help.exitCode, 0);
    QVERIFY(help.out.startsWith("Usage: vantrelo-cli [OPTIONS] COMMAND [ARGS]\n"));
    // The line break and two spaces find the name only at the start of an indented line, not where
    // the text merely mentions it.
    for (const char *command : {"ports", "read", "apply", "drive", "send", "monitor"})
        QVERIFY2(help.out.contains(QByteArray("\n  ") + command), command);
    const CliResult version = RunCli({"--version"}, work.path());
    QCOMPARE(version.exitCode, 0);
    // Only the name and the line end are fixed, so a new version number does not break the test.
    QVERIFY2(version.out.startsWith("vantrelo-cli ") && version.out.endsWith("\n"), version.out.constData());
}

QTEST_GUILESS_MAIN(CliErrorsTest)
#include "tst_cli_errors.moc"
