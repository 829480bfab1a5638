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
    void linkWins();
    void danglingLinkIsNoPort();
    void noNumberBelowOne_data();
    void noNumberBelowOne();
    void linkFolderReadAtEveryCall();
    void linkFolderDefaultsToHomeConfig();
    void machinePortOrder_data();
    void machinePortOrder();
};

void PortMapTest::linkWins()
{
    PortLinks links;
    PtyPeer peer;
    QVERIFY(links.link(3, peer.devicePath()));
    QCOMPARE(DeviceForPort(3), peer.devicePath());
    QCOMPARE(DeviceForPort(2), QString());
}

void PortMapTest::danglingLinkIsNoPort()
{
    PortLinks links;
    // Numbers 1 to 9 all point at missing devices unless linked on purpose; the
    // machine's own ports must not stand in for them.
    for (int port = 1; port <= 9; ++port)
        QCOMPARE(DeviceForPort(port), QString());
}

void PortMapTest::noNumberBelowOne_data()
{
    QTest::addColumn<int>("port");
    QTest::newRow("zero") << 0;
    QTest::newRow("negative") << -1;
}

void PortMapTest::noNumberBelowOne()
{
    QFETCH(int, port);
    PortLinks links;
    QCOMPARE(DeviceForPort(port), QString());
}

void PortMapTest::linkFolderReadAtEveryCall()
{
    PortLinks outer;
    PtyPeer first;
    QVERIFY(outer.link(1, first.devicePath()));
    QCOMPARE(PortLinkFolder(), outer.folder());
    QCOMPARE(DeviceForPort(1), first.devicePath());
    {
        PortLinks inner;
        PtyPeer second;
        QVERIFY(inner.link(1, second.devicePath()));
        QCOMPARE(PortLinkFolder(), inner.folder());
        QCOMPARE(DeviceForPort(1), second.devicePath());
    }
    QCOMPARE(DeviceForPort(1), first.devicePath());
}

void PortMapTest::linkFolderDefaultsToHomeConfig()
{
    PortLinks links;  // restores XDG_CONFIG_HOME when done
    QTemporaryDir home;
    const QByteArray previousHome = qgetenv("HOME");
    qputenv("HOME", home.path().toLocal8Bit());
    qunsetenv("XDG_CONFIG_HOME");
    const QString withoutXdg = PortLinkFolder();
    qputenv("XDG_CONFIG_HOME", "relative/config");
    const QString withRelativeXdg = PortLinkFolder();
    qputenv("HOME", previousHome);

    QCOMPARE(withoutXdg, home.path() + QStringLiteral("/.config/vantrelo/ports"));
    QCOMPARE(withRelativeXdg, withoutXdg);
}

void PortMapTest::machinePortOrder_data()
{
    QTest::addColumn<QStringList>("listed");
    QTest::addColumn<QStringList>("ordered");

    QTest::newRow("USB adapters before the others")
        << QStringList{"/dev/ttyS0", "/dev/ttyUSB0", "/dev/ttyS1", "/dev/ttyACM0"}
        << QStringList{"/dev/ttyACM0", "/dev/ttyUSB0", "/dev/ttyS0", "/dev/ttyS1"};
    QTest::newRow("numbers in natural order")
        << QStringList{"/dev/ttyUSB10", "/dev/ttyUSB2", "/dev/ttyUSB1"}
        << QStringList{"/dev/ttyUSB1", "/dev/ttyUSB2", "/dev/ttyUSB10"};
    QTest::newRow("other ports in natural order")
        << QStringList{"/dev/ttyS10", "/dev/ttyAMA0", "/dev/ttyS9"}
        << QStringList{"/dev/ttyAMA0", "/dev/ttyS9", "/dev/ttyS10"};
    QTest::newRow("only the name decides USB") << QStringList{"/dev/serial/ttyS0", "/dev/ttyACM1"}
                                               << QStringList{"/dev/ttyACM1", "/dev/serial/ttyS0"};
    QTest::newRow("empty") << QStringList{} << QStringList{};
}

void PortMapTest::machinePortOrder()
{
    QFETCH(QStringList, listed);
    QFETCH(QStringList, ordered);
    QCOMPARE(OrderSerialPorts(listed), ordered);
}

QTEST_APPLESS_MAIN(PortMapTest)
#include "tst_port_map.moc"
