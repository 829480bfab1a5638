/*
 * Follows a network address from a comN entry to the device text and the probe's verdict. Each row
 * writes com1 as a text file or a symbolic link, then asks DeviceForPort, ProbePort and
 * PortDeviceIsThere about port 1. Well-formed addresses point at a free loopback port, so the
 * probe gets as far as a refused connection; malformed ones give no device and a reason that
 * quotes the text.
 */
#include "serial/NetAddress.h"
#include "serial/PortMap.h"
#include "serial/PortProbe.h"
#include "tests/support/PortLinks.h"
#include "tests/support/Ser2net.h"

#include <QFile>
#include <QTest>

// A port number that names a network line: the address in a comN text file or link,
// and what the probe says about it.
class NetworkPortMapTest : public QObject {
    Q_OBJECT
private slots:
    void AddressesInThePortMap_data();
    void AddressesInThePortMap();
};

namespace {

// How com1 holds the address: as the content of a text file, or as the target of a symbolic link.
enum class Entry { File, Link };

}  // namespace

void NetworkPortMapTest::AddressesInThePortMap_data()
{
    QTest::addColumn<Entry>("entry");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("device");  // what DeviceForPort gives; %port the free port
    QTest::addColumn<QString>("reason");  // the probe's reason

    // %port is filled in by the test method, because the free port is not known when the rows are
    // built.
    const QString refused = QStringLiteral("127.0.0.1:%port: connection refused");
    QTest::newRow("file with an RFC 2217 address")
        << Entry::File << QByteArray("rfc2217://127.0.0.1:%port\n") << "rfc2217://127.0.0.1:%port" << refused;
    // Surrounding blanks, the CR and the note on the second line must all be gone from the device
    // text.
    QTest::newRow("file with blanks and CR LF")
        << Entry::File << QByteArray("  tcp://127.0.0.1:%port \r\n# a note\n") << "tcp://127.0.0.1:%port"
        << refused;
    QTest::newRow("link pointing at an address")
        << Entry::Link << QByteArray("rfc2217://127.0.0.1:%port") << "rfc2217://127.0.0.1:%port" << refused;
    // The brackets keep the colons of the IPv6 host apart from the one before the port, and they
    // stay in the reason too.
    QTest::newRow("IPv6 host in brackets")
        << Entry::File << QByteArray("rfc2217://[::1]:%port") << "rfc2217://[::1]:%port"
        << "[::1]:%port: connection refused";
    const QString notAnAddress = QStringLiteral("no device: com1 holds \"%1\", which is not an address such "
                                                "as rfc2217://HOST:PORT or tcp://HOST:PORT");
    QTest::newRow("address without a port")
        << Entry::File << QByteArray("rfc2217://127.0.0.1") << ""
        << "com1 holds \"rfc2217://127.0.0.1\", which is an address without a port number; write it as "
           "rfc2217://HOST:PORT";
    // 65535 is the highest TCP port, so 65536 is one too many and the whole text is rejected as no
    // address.
    QTest::newRow("port out of range") << Entry::File << QByteArray("tcp://127.0.0.1:65536") << ""
                                       << notAnAddress.arg(QStringLiteral("tcp://127.0.0.1:65536"));
    QTest::newRow("unknown scheme")
        << Entry::Link << QByteArray("telnet://127.0.0.1:23") << ""
        << "com1 holds \"telnet://127.0.0.1:23\", which is an address form this console does not know; it "
           "knows rfc2217://HOST:PORT and tcp://HOST:PORT";
}

void NetworkPortMapTest::AddressesInThePortMap()
{
    QFETCH(Entry, entry);
    QFETCH(QByteArray, text);
    QFETCH(QString, device);
    QFETCH(QString, reason);
    const QString port = QString::number(FreeLoopbackPort());
    // Rows without %port are left unchanged by these three replacements.
    text.replace("%port", port.toLatin1());
    device.replace(QStringLiteral("%port"), port);
    reason.replace(QStringLiteral("%port"), port);

    PortLinks links;
    const QString path = links.Folder() + QStringLiteral("/com1");
    // The old com1 must go first: QFile::link fails on an existing name, and opening a link for
    // writing would write to its target.
    QVERIFY(links.Unlink(1));
    if (entry == Entry::Link) {
        // A symbolic link's target need not exist, so it can carry an address instead of a path.
        QVERIFY(QFile::link(QString::fromUtf8(text), path));
    } else {
        // The file object ends with this block, which closes it and flushes the text before
        // DeviceForPort reads it.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(text) == text.size());
    }
    QCOMPARE(DeviceForPort(1), device);
    const PortProbe probe = ProbePort(1);
    QCOMPARE(probe.reason, reason);
    // An empty device means the entry could not be used; otherwise the address was good and nobody
    // listened there.
    QCOMPARE(probe.state, device.isEmpty() ? PortState::NoDevice : PortState::NoServer);
    QCOMPARE(probe.route,
             entry == Entry::File ? QStringLiteral("the file com1") : QStringLiteral("the link com1"));
    // Holds for all rows: a refused address counts as not there, just like a malformed one.
    QVERIFY(!PortDeviceIsThere(1));
}

QTEST_MAIN(NetworkPortMapTest)
#include "tst_network_port_map.moc"
