/*
 * Makes an open fail in each of several ways, over the network and on a local device, and compares
 * the code, the reason and what a probe says afterwards. Every row names a setup, which starts the
 * helper server or finds the device, and an address or link is then stored as com1. The open comes
 * first and the probe second. Since every row expects the open to fail, the probe never finds the
 * port held by this test.
 */
#include "serial/PortProbe.h"
#include "serial/SerialPort.h"
#include "tests/support/FullListener.h"
#include "tests/support/PortLinks.h"
#include "tests/support/PtyPeer.h"
#include "tests/support/Ser2net.h"

#include <QDir>
#include <QTest>

#include <memory>
#include <sys/stat.h>
#include <unistd.h>

// Each way an open can fail has words of its own, the same whether the open itself
// found it or a probe did, and none sends the operator the wrong way.
class ProbeReasonsTest : public QObject {
    Q_OBJECT
private slots:
    void EachFailureHasItsReason_data();
    void EachFailureHasItsReason();
};

namespace {

// Only the first, second and fourth setups yield a port number. UnknownName and Address need no
// helper, because the address itself is at fault.
enum class Setup { NothingListens, FullBacklog, UnknownName, PlainTelnet, Address, RootOnlyDevice };

// A character device of root's that only root may open, looked at and never opened
// by a test run as someone else; empty when the machine has none.
QString RootOnlyDevice()
{
    const QDir dev(QStringLiteral("/dev"));
    // Device nodes are listed under QDir::System. Sorting by name makes the choice the same on
    // every run with the same devices.
    for (const QString &name : dev.entryList(QDir::System | QDir::NoDotAndDotDot, QDir::Name)) {
        const QString path = dev.filePath(name);
        struct stat info = {};
        // lstat looks at the entry itself, so a symbolic link is passed over. The mask keeps the
        // special bits too, which makes the match exactly 0600, as the expected reason says.
        if (::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISCHR(info.st_mode)
            && info.st_uid == 0 && info.st_gid == 0 && (info.st_mode & 07777) == 0600)
            return path;
    }
    return {};
}

}  // namespace

void ProbeReasonsTest::EachFailureHasItsReason_data()
{
    QTest::addColumn<Setup>("setup");
    QTest::addColumn<QString>("address");  // what com1 holds (%port filled in)
    QTest::addColumn<SerialCode>("code");
    // %port: the server's port; %dev: the device.
    QTest::addColumn<QString>("reason");
    // What a probe says: the same reason, or (a server that answers) nothing.
    QTest::addColumn<PortState>("probed");

    const QString server = QStringLiteral("rfc2217://127.0.0.1:%port");
    QTest::newRow("connection refused: nothing listens")
        << Setup::NothingListens << server << SerialCode::NoServer << "127.0.0.1:%port: connection refused"
        << PortState::NoServer;
    // With the backlog full the connection is neither accepted nor refused, so the open has to
    // give up by itself after the 3 seconds named in the reason.
    QTest::newRow("time-out: a listener whose backlog is full")
        << Setup::FullBacklog << server << SerialCode::NoServer << "127.0.0.1:%port: no answer within 3 s"
        << PortState::NoServer;
    // The top-level name invalid is reserved and never resolves, so this row doesn't depend on the
    // network it runs in.
    QTest::newRow("name not resolved")
        << Setup::UnknownName << "rfc2217://vantrelo-board.invalid:2000" << SerialCode::NoServer
        << "vantrelo-board.invalid:2000: the name vantrelo-board.invalid could not be resolved"
        << PortState::NoServer;
    // The server answers, and that is enough for the probe to call the port available. The missing
    // option comes to light when the open tries to set up the line.
    QTest::newRow("telnet server without the COM port option")
        << Setup::PlainTelnet << server << SerialCode::SettingsRefused
        << "127.0.0.1:%port is a telnet server without the COM port option (RFC 2217), so the line cannot "
           "be set up there"
        << PortState::Available;
    QTest::newRow("an address form not known")
        << Setup::Address << "telnet://127.0.0.1:23" << SerialCode::NoSuchPort
        << "com1 holds \"telnet://127.0.0.1:23\", which is an address form this console does not know; it "
           "knows rfc2217://HOST:PORT and tcp://HOST:PORT"
        << PortState::NoDevice;
    // The scheme is a known one here, so the reason names the missing part and shows the form for
    // that same scheme.
    QTest::newRow("no port number")
        << Setup::Address << "tcp://127.0.0.1" << SerialCode::NoSuchPort
        << "com1 holds \"tcp://127.0.0.1\", which is an address without a port number; write it as "
           "tcp://HOST:PORT"
        << PortState::NoDevice;
    QTest::newRow("device owned by root with mode 0600")
        << Setup::RootOnlyDevice << "" << SerialCode::PermissionDenied
        << "%dev: permission denied; owned by root with mode 0600: only root can open it"
        << PortState::NoPermission;
}

void ProbeReasonsTest::EachFailureHasItsReason()
{
    QFETCH(Setup, setup);
    QFETCH(QString, address);
    QFETCH(SerialCode, code);
    QFETCH(QString, reason);
    QFETCH(PortState, probed);

    PortLinks links;
    PtyPeer board;
    // Both helpers are held outside the switch so that they keep listening until the open and the
    // probe are done. They stay null in rows that don't need them.
    std::unique_ptr<Ser2net> ser2net;
    std::unique_ptr<FullListener> full;
    int port = 0;
    QString device;
    switch (setup) {
        case Setup::NothingListens: port = FreeLoopbackPort(); break;
        case Setup::FullBacklog:
            full = std::make_unique<FullListener>();
            port = full->Port();
            // A port of 0 means that the listener could not be set up, and the row would then test
            // something else.
            QVERIFY2(port, "the listener's backlog could not be filled");
            break;
        case Setup::PlainTelnet:
            ser2net = std::make_unique<Ser2net>(board.DevicePath(), Ser2net::Option::PlainTelnet);
            QVERIFY2(ser2net->IsListening(), qPrintable(ser2net->Log()));
            port = ser2net->Port();
            break;
        case Setup::RootOnlyDevice:
            if (::geteuid() == 0)
                QSKIP("root may open every device");
            device = RootOnlyDevice();
            if (device.isEmpty())
                QSKIP("this machine has no device of root's with mode 0600");
            break;
        case Setup::UnknownName:
        case Setup::Address: break;
    }
    // The port number is known only now. Addresses without %port, such as the unresolvable name,
    // stay as they are.
    address.replace(QStringLiteral("%port"), QString::number(port));
    reason.replace(QStringLiteral("%port"), QString::number(port)).replace(QStringLiteral("%dev"), device);
    // Only the root-only row has a device to link. In the others com1 is a written address instead
    // of a link.
    if (device.isEmpty())
        QVERIFY(WritePortAddress(links.Folder(), 1, address));
    else
        QVERIFY(links.Link(1, device));

    SerialPort line;
    const SerialCode opened = line.SetPortOpen(true);
    QCOMPARE(opened, code);
    QCOMPARE(OpenFailureReason(1, opened), reason);
    const PortProbe probe = ProbePort(1);
    QCOMPARE(probe.state, probed);
    // An available port has nothing to explain, so the telnet row expects an empty reason from the
    // probe although the open has just given one.
    QCOMPARE(probe.reason, probed == PortState::Available ? QString() : reason);
}

QTEST_APPLESS_MAIN(ProbeReasonsTest)
#include "tst_probe_reasons.moc"
