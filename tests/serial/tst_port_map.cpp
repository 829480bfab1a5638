/*
 * Checks how a port number becomes a device path, using temporary link folders, and how a list of
 * device names is sorted. Each PortLinks object redirects the link folder through the environment
 * for as long as it lives, so the tests depend on objects being destroyed in reverse order. The
 * sorting test passes plain lists and needs no such setup.
 */
#include "serial/PortMap.h"
#include "serial/PortOrder.h"
#include "tests/support/PortLinks.h"
#include "tests/support/PtyPeer.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// Which device a port number reaches: the comN links first, then the machine's own
// ports in their order (the order is checked on lists; the machine's real devices
// are never opened).
class PortMapTest : public QObject {
    Q_OBJECT
private slots:
    void LinkWins();
    void DanglingLinkIsNoPort();
    void NoNumberBelowOne_data();
    void NoNumberBelowOne();
    void LinkFolderReadAtEveryCall();
    void LinkFolderDefaultsToHomeConfig();
    void MachinePortOrder_data();
    void MachinePortOrder();
};

void PortMapTest::LinkWins()
{
    PortLinks links;
    PtyPeer peer;
    QVERIFY(links.Link(3, peer.DevicePath()));
    QCOMPARE(DeviceForPort(3), peer.DevicePath());
    // com2 still has the dangling link that PortLinks starts with, so the link made for 3 doesn't
    // spill over to its neighbour.
    QCOMPARE(DeviceForPort(2), QString());
}

void PortMapTest::DanglingLinkIsNoPort()
{
    PortLinks links;
    // Numbers 1 to 9 all point at missing devices unless linked on purpose; the
    // machine's own ports must not stand in for them.
    for (int port = 1; port <= 9; ++port)
        QCOMPARE(DeviceForPort(port), QString());
}

void PortMapTest::NoNumberBelowOne_data()
{
    QTest::addColumn<int>("port");
    QTest::newRow("zero") << 0;
    QTest::newRow("negative") << -1;
}

void PortMapTest::NoNumberBelowOne()
{
    QFETCH(int, port);
    PortLinks links;
    QCOMPARE(DeviceForPort(port), QString());
}

void PortMapTest::LinkFolderReadAtEveryCall()
{
    PortLinks outer;
    PtyPeer first;
    QVERIFY(outer.Link(1, first.DevicePath()));
    QCOMPARE(PortLinkFolder(), outer.Folder());
    QCOMPARE(DeviceForPort(1), first.DevicePath());
    {
        // The inner object takes over while the outer one is still alive, and its end brings the
        // outer folder back. A folder remembered from the first call would fail the checks inside
        // this block.
        PortLinks inner;
        PtyPeer second;
        QVERIFY(inner.Link(1, second.DevicePath()));
        QCOMPARE(PortLinkFolder(), inner.Folder());
        QCOMPARE(DeviceForPort(1), second.DevicePath());
    }
    QCOMPARE(DeviceForPort(1), first.DevicePath());
}

void PortMapTest::LinkFolderDefaultsToHomeConfig()
{
    PortLinks links;  // restores XDG_CONFIG_HOME when done
    QTemporaryDir home;
    const QByteArray previousHome = qgetenv("HOME");
    qputenv("HOME", home.path().toLocal8Bit());
    qunsetenv("XDG_CONFIG_HOME");
    const QString withoutXdg = PortLinkFolder();
    // The XDG rules say that a relative path here is to be ignored, so the result must equal the
    // one with the variable unset.
    qputenv("XDG_CONFIG_HOME", "relative/config");
    const QString withRelativeXdg = PortLinkFolder();
    // HOME is restored before the comparisons because a failing QCOMPARE returns at once and would
    // leave the temporary folder in place for later tests.
    qputenv("HOME", previousHome);

    QCOMPARE(withoutXdg, home.path() + QStringLiteral("/.config/vantrelo/ports"));
    QCOMPARE(withRelativeXdg, withoutXdg);
}

void PortMapTest::MachinePortOrder_data()
{
    QTest::addColumn<QStringList>("listed");
    QTest::addColumn<QStringList>("ordered");

    // Two groups come out, each sorted within itself: ttyACM0 and ttyUSB0 first, then ttyS0 and
    // ttyS1.
    QTest::newRow("USB adapters before the others")
        << QStringList{"/dev/ttyS0", "/dev/ttyUSB0", "/dev/ttyS1", "/dev/ttyACM0"}
        << QStringList{"/dev/ttyACM0", "/dev/ttyUSB0", "/dev/ttyS0", "/dev/ttyS1"};
    // A plain text sort would put ttyUSB10 before ttyUSB2. The digits must be compared as numbers.
    QTest::newRow("numbers in natural order") << QStringList{"/dev/ttyUSB10", "/dev/ttyUSB2", "/dev/ttyUSB1"}
                                              << QStringList{"/dev/ttyUSB1", "/dev/ttyUSB2", "/dev/ttyUSB10"};
    QTest::newRow("other ports in natural order") << QStringList{"/dev/ttyS10", "/dev/ttyAMA0", "/dev/ttyS9"}
                                                  << QStringList{"/dev/ttyAMA0", "/dev/ttyS9", "/dev/ttyS10"};
    // The word serial in the folder doesn't count as a sign of USB: the last part of the path is
    // ttyS0, so this port goes behind ttyACM1.
    QTest::newRow("only the name decides USB") << QStringList{"/dev/serial/ttyS0", "/dev/ttyACM1"}
                                               << QStringList{"/dev/ttyACM1", "/dev/serial/ttyS0"};
    QTest::newRow("empty") << QStringList{} << QStringList{};
}

void PortMapTest::MachinePortOrder()
{
    QFETCH(QStringList, listed);
    QFETCH(QStringList, ordered);
    QCOMPARE(OrderSerialPorts(listed), ordered);
}

QTEST_APPLESS_MAIN(PortMapTest)
#include "tst_port_map.moc"
