#include "app/Form1.h"
#include "serial/PortMap.h"
#include "serial/PortProbe.h"
#include "serial/SysfsPorts.h"
#include "tests/support/OpenWatch.h"
#include "tests/support/PortLinks.h"
#include "tests/support/TestConsole.h"

#include <QComboBox>
#include <QHelpEvent>
#include <QTest>

namespace {

// Builds a machine's ttys from lines such as "ttyS0 type=4" (a serial-core port),
// "tty1 virtual" (no device behind it) or "ttyUSB0" (a port of another driver).
bool AddTtys(FakeMachine &machine, const QStringList &ttys)
{
    for (const QString &line : ttys) {
        const QStringList words = line.split(QLatin1Char(' '));
        int type = -1;
        bool withDevice = true;
        for (const QString &word : words.mid(1)) {
            if (word == QLatin1String("virtual"))
                withDevice = false;
            else if (word.startsWith(QLatin1String("type=")))
                type = word.mid(5).toInt();
        }
        if (!machine.addTty(words.first(), withDevice, type))
            return false;
    }
    return true;
}

} // namespace

// The machine's serial ports come from sysfs alone: nothing is opened to list them,
// consoles and empty slots are left out, and a port number can reach nothing else.
class MachinePortsTest : public QObject {
    Q_OBJECT
private slots:
    void listedFromSysfs_data();
    void listedFromSysfs();
    void numbersFallThroughToListedPortsOnly();
    void noDeviceNodeIsOpened();
};

void MachinePortsTest::listedFromSysfs_data()
{
    QTest::addColumn<QStringList>("ttys");
    QTest::addColumn<QString>("activeConsoles");
    QTest::addColumn<QByteArray>("procConsoles");
    QTest::addColumn<QStringList>("listed");

    QTest::newRow("USB adapters first, then UARTs")
        << QStringList{"ttyS0 type=4", "ttyUSB1", "ttyACM0", "ttyUSB0"} << QString() << QByteArray()
        << QStringList{"ttyACM0", "ttyUSB0", "ttyUSB1", "ttyS0"};
    QTest::newRow("empty serial-core slots left out")
        << QStringList{"ttyS0 type=4", "ttyS1 type=0", "ttyS2 type=0", "ttyS10 type=4", "ttyS3 type=4"}
        << QString() << QByteArray() << QStringList{"ttyS0", "ttyS3", "ttyS10"};
    QTest::newRow("terminals without a device left out")
        << QStringList{"tty0 virtual", "tty1 virtual", "ptmx virtual", "console virtual", "ttyUSB0"}
        << QString() << QByteArray() << QStringList{"ttyUSB0"};
    QTest::newRow("console named by sysfs left out")
        << QStringList{"tty0 virtual", "ttyS0 type=4", "ttyS1 type=4"} << QStringLiteral("tty0 ttyS0")
        << QByteArray() << QStringList{"ttyS1"};
    QTest::newRow("console named only by /proc/consoles left out")
        << QStringList{"ttyS0 type=4", "ttyS1 type=4"} << QString()
        << QByteArray("ttyS1                -W- (EC p a)    4:65\n") << QStringList{"ttyS0"};
    QTest::newRow("console on a USB adapter left out")
        << QStringList{"ttyUSB0", "ttyUSB1"} << QStringLiteral("ttyUSB0")
        << QByteArray("ttyUSB0              -W- (E  p  )  188:0\n") << QStringList{"ttyUSB1"};
    QTest::newRow("slash in a device name") << QStringList{"ttyMI!0"} << QString() << QByteArray()
                                            << QStringList{"ttyMI/0"};
    QTest::newRow("no serial port at all")
        << QStringList{"tty0 virtual", "ttyS0 type=0"} << QStringLiteral("tty0") << QByteArray() << QStringList{};
}

void MachinePortsTest::listedFromSysfs()
{
    QFETCH(QStringList, ttys);
    QFETCH(QString, activeConsoles);
    QFETCH(QByteArray, procConsoles);
    QFETCH(QStringList, listed);
    FakeMachine machine;
    QVERIFY(AddTtys(machine, ttys));
    QVERIFY(machine.setConsoles(activeConsoles, procConsoles));

    QStringList expected;
    for (const QString &name : listed)
        expected += machine.devFolder() + QLatin1Char('/') + name;
    QCOMPARE(MachineSerialPorts(), expected);
}

void MachinePortsTest::numbersFallThroughToListedPortsOnly()
{
    PortLinks links;
    QVERIFY(AddTtys(links.machine, {"ttyS0 type=4", "ttyS1 type=0", "ttyS2 type=4", "ttyUSB0"}));
    QVERIFY(links.machine.setConsoles(QStringLiteral("ttyS2"), QByteArray()));
    for (int port = 1; port <= 4; ++port)
        QVERIFY(links.unlink(port));
    links.machine.addNode(QStringLiteral("ttyUSB0"));
    links.machine.addNode(QStringLiteral("ttyS0"));

    const QString dev = links.machine.devFolder();
    QCOMPARE(DeviceForPort(1), dev + QStringLiteral("/ttyUSB0"));
    QCOMPARE(DeviceForPort(2), dev + QStringLiteral("/ttyS0"));
    // Neither the empty slot nor the console stands in as the third port.
    QCOMPARE(DeviceForPort(3), QString());
    const PortReach third = ReachPort(3);
    QCOMPARE(third.machinePorts, 2);
    QVERIFY(third.link.isEmpty());
    QCOMPARE(ProbePort(3).reason,
             QStringLiteral("no device: the machine has only 2 serial ports and Comm3 would be the 3rd"));
}

void MachinePortsTest::noDeviceNodeIsOpened()
{
    TestConsole console({}, TestConsole::Start::Later);
    FakeMachine &machine = console.links.machine;
    QVERIFY(AddTtys(machine, {"ttyS0 type=4", "ttyS1 type=4", "ttyS2 type=0", "ttyUSB0", "ttyACM0"}));
    QVERIFY(machine.setConsoles(QStringLiteral("ttyS1"), QByteArray("ttyS1 -W- (EC p a) 4:65\n")));
    for (const char *name : {"ttyS0", "ttyS1", "ttyS2", "ttyUSB0", "ttyACM0"})
        QVERIFY(machine.addNode(QString::fromLatin1(name)));
    for (int port = 2; port <= 4; ++port)
        QVERIFY(console.links.unlink(port));  // Comm2 to Comm4 reach the machine's ports
    OpenWatch watch(machine.devFolder());
    QVERIFY(watch.isValid());

    console.start();
    auto *portField = console.form().findChild<QComboBox *>(QStringLiteral("Combo2"));
    QVERIFY(portField);
    for (const char *text : {"Comm2", "Comm", "Comm3", "Comm4", "Comm1"}) {
        portField->setEditText(QString::fromLatin1(text));
        QHelpEvent tip(QEvent::ToolTip, QPoint(2, 2), portField->mapToGlobal(QPoint(2, 2)));
        QCoreApplication::sendEvent(portField, &tip);
    }
    for (int port = 1; port <= 6; ++port)
        (void)ProbePort(port);
    (void)MachineSerialPorts();

    QCOMPARE(watch.opened(), QStringList());
    // The watch does see an open there.
    QFile node(machine.devFolder() + QStringLiteral("/ttyUSB0"));
    QVERIFY(node.open(QIODevice::ReadOnly));
    QCOMPARE(watch.opened(), QStringList{"ttyUSB0"});
}

QTEST_MAIN(MachinePortsTest)
#include "tst_machine_ports.moc"
