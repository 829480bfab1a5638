/*
 * Checks how the machine's serial ports are found and how port numbers reach them, against a fake
 * machine instead of the real one. The first test fills the fake with terminals and consoles and
 * compares the complete list, order included. The second removes the comN entries, so that numbers
 * are served from that list, and follows one number past its end through DeviceForPort, ReachPort
 * and ProbePort.
 */
#include "serial/PortMap.h"
#include "serial/PortProbe.h"
#include "serial/SysfsPorts.h"
#include "tests/support/PortLinks.h"

#include <QTest>

// The machine's serial ports come from sysfs alone: nothing is opened to list them,
// consoles and empty slots are left out, and a port number can reach nothing else.
class MachinePortsTest : public QObject {
    Q_OBJECT
private slots:
    void ListedFromSysfs_data();
    void ListedFromSysfs();
    void NumbersFallThroughToListedPortsOnly();
};

void MachinePortsTest::ListedFromSysfs_data()
{
    // A ttys entry is a name, optionally followed by "type=N" or "virtual". The listed column
    // holds names without a folder, because the fake's device folder is known only at run time.
    QTest::addColumn<QStringList>("ttys");
    QTest::addColumn<QString>("activeConsoles");
    QTest::addColumn<QByteArray>("procConsoles");
    QTest::addColumn<QStringList>("listed");

    // The adapters are given out of order and after a UART, so the expected list shows both the
    // grouping and the sorting by name.
    QTest::newRow("USB adapters first, then UARTs")
        << QStringList{"ttyS0 type=4", "ttyUSB1", "ttyACM0", "ttyUSB0"} << QString() << QByteArray()
        << QStringList{"ttyACM0", "ttyUSB0", "ttyUSB1", "ttyS0"};
    // Type 0 marks a slot with no UART behind it. The rest sort by number: ttyS3 comes before
    // ttyS10, which a plain text sort would reverse.
    QTest::newRow("empty serial-core slots left out")
        << QStringList{"ttyS0 type=4", "ttyS1 type=0", "ttyS2 type=0", "ttyS10 type=4", "ttyS3 type=4"}
        << QString() << QByteArray() << QStringList{"ttyS0", "ttyS3", "ttyS10"};
    QTest::newRow("terminals without a device left out")
        << QStringList{"tty0 virtual", "tty1 virtual", "ptmx virtual", "console virtual", "ttyUSB0"}
        << QString() << QByteArray() << QStringList{"ttyUSB0"};
    QTest::newRow("console named by sysfs left out")
        << QStringList{"tty0 virtual", "ttyS0 type=4", "ttyS1 type=4"} << QStringLiteral("tty0 ttyS0")
        << QByteArray() << QStringList{"ttyS1"};
    // The sysfs console list is empty here, so /proc/consoles has to be read as well; the
    // console's name is the first word of its line.
    QTest::newRow("console named only by /proc/consoles left out")
        << QStringList{"ttyS0 type=4", "ttyS1 type=4"} << QString()
        << QByteArray("ttyS1                -W- (EC p a)    4:65\n") << QStringList{"ttyS0"};
    QTest::newRow("console on a USB adapter left out")
        << QStringList{"ttyUSB0", "ttyUSB1"} << QStringLiteral("ttyUSB0")
        << QByteArray("ttyUSB0              -W- (E  p  )  188:0\n") << QStringList{"ttyUSB1"};
    // Sysfs cannot hold a slash in an entry name and shows it as "!"; the device path needs the
    // slash back.
    QTest::newRow("slash in a device name")
        << QStringList{"ttyMI!0"} << QString() << QByteArray() << QStringList{"ttyMI/0"};
    QTest::newRow("no serial port at all") << QStringList{"tty0 virtual", "ttyS0 type=0"}
                                           << QStringLiteral("tty0") << QByteArray() << QStringList{};
}

void MachinePortsTest::ListedFromSysfs()
{
    QFETCH(QStringList, ttys);
    QFETCH(QString, activeConsoles);
    QFETCH(QByteArray, procConsoles);
    QFETCH(QStringList, listed);
    // The fake has to exist and be filled before MachineSerialPorts is called, and stay alive
    // until the comparison is done.
    FakeMachine machine;
    QVERIFY(machine.AddTtys(ttys));
    QVERIFY(machine.SetConsoles(activeConsoles, procConsoles));

    QStringList expected;
    for (const QString &name : listed)
        expected += machine.DevFolder() + QLatin1Char('/') + name;
    QCOMPARE(MachineSerialPorts(), expected);
}

void MachinePortsTest::NumbersFallThroughToListedPortsOnly()
{
    PortLinks links;
    // Of these four, ttyS1 is an empty slot and ttyS2 becomes the console on the next line, which
    // leaves ttyUSB0 and ttyS0.
    QVERIFY(links.machine.AddTtys({"ttyS0 type=4", "ttyS1 type=0", "ttyS2 type=4", "ttyUSB0"}));
    QVERIFY(links.machine.SetConsoles(QStringLiteral("ttyS2"), QByteArray()));
    // A comN entry would answer for its number, so all four are removed to let the numbers fall
    // through to the list.
    for (int port = 1; port <= 4; ++port)
        QVERIFY(links.Unlink(port));
    links.machine.AddNode(QStringLiteral("ttyUSB0"));
    links.machine.AddNode(QStringLiteral("ttyS0"));

    const QString dev = links.machine.DevFolder();
    // Numbers count from 1 along the list, adapters first: port 1 is ttyUSB0 and port 2 is ttyS0.
    QCOMPARE(DeviceForPort(1), dev + QStringLiteral("/ttyUSB0"));
    QCOMPARE(DeviceForPort(2), dev + QStringLiteral("/ttyS0"));
    // Neither the empty slot nor the console stands in as the third port.
    QCOMPARE(DeviceForPort(3), QString());
    // The result tells why port 3 fails: two ports were found, and no comN entry was involved.
    const PortReach third = ReachPort(3);
    QCOMPARE(third.machinePorts, 2);
    QVERIFY(third.link.isEmpty());
    QCOMPARE(ProbePort(3).reason,
             QStringLiteral("no device: the machine has only 2 serial ports and Comm3 would be the 3rd"));
}

QTEST_APPLESS_MAIN(MachinePortsTest)
#include "tst_machine_ports.moc"
