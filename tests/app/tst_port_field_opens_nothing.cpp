/*
 * Builds a fake machine with device nodes, then launches the console over it and drives the port
 * field while a watch on the node folder records opens. The order matters: machine first, then the
 * watch, then the launch, so that start-up is watched too. One deliberate open at the end shows
 * that the empty record before it meant something.
 */
#include "app/Form1.h"
#include "serial/PortMap.h"
#include "serial/PortProbe.h"
#include "tests/support/OpenWatch.h"
#include "tests/support/PortLinks.h"
#include "tests/support/TestConsole.h"

#include <QComboBox>
#include <QHelpEvent>
#include <QTest>

// Start-up, edits of the port field and its tooltips look at the machine's ports
// without opening a single device node.
class PortFieldOpensNothingTest : public QObject {
    Q_OBJECT
private slots:
    void NoDeviceNodeIsOpened();
};

void PortFieldOpensNothingTest::NoDeviceNodeIsOpened()
{
    // Start::Later holds the window back until Launch(), so the ports set up below exist before
    // start-up looks at them.
    TestConsole console({}, TestConsole::Start::Later);
    FakeMachine &machine = console.links.machine;
    QVERIFY(machine.AddTtys({"ttyS0 type=4", "ttyS1 type=4", "ttyS2 type=0", "ttyUSB0", "ttyACM0"}));
    QVERIFY(machine.SetConsoles(QStringLiteral("ttyS1"), QByteArray("ttyS1 -W- (EC p a) 4:65\n")));
    for (const char *name : {"ttyS0", "ttyS1", "ttyS2", "ttyUSB0", "ttyACM0"})
        QVERIFY(machine.AddNode(QString::fromLatin1(name)));
    for (int port = 2; port <= 4; ++port)
        QVERIFY(console.links.Unlink(port));  // Comm2 to Comm4 reach the machine's ports
    OpenWatch watch(machine.DevFolder());
    QVERIFY(watch.IsValid());

    console.Launch();
    auto *portField = console.Form().findChild<QComboBox *>(QStringLiteral("Combo2"));
    QVERIFY(portField);
    for (const char *text : {"Comm2", "Comm", "Comm3", "Comm4", "Comm1"}) {
        portField->setEditText(QString::fromLatin1(text));
        QHelpEvent tip(QEvent::ToolTip, QPoint(2, 2), portField->mapToGlobal(QPoint(2, 2)));
        QCoreApplication::sendEvent(portField, &tip);
    }
    // Asks the probe directly as well, going past the Comm1 to Comm4 typed above.
    for (int port = 1; port <= 6; ++port)
        (void)ProbePort(port);
    (void)MachineSerialPorts();

    QCOMPARE(watch.Opened(), QStringList());
    // The watch does see an open there.
    QFile node(machine.DevFolder() + QStringLiteral("/ttyUSB0"));
    // Must come after the check for an empty list, which this open would break.
    QVERIFY(node.open(QIODevice::ReadOnly));
    QCOMPARE(watch.Opened(), QStringList{"ttyUSB0"});
}

QTEST_MAIN(PortFieldOpensNothingTest)
#include "tst_port_field_opens_nothing.moc"
