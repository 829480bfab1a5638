#include "serial/PortIdentity.h"
#include "serial/PortMap.h"
#include "tests/support/PortLinks.h"

#include <QTest>

namespace {

QString TtyName(const QString &tty)
{
    return tty.section(QLatin1Char(' '), 0, 0);
}

// The ttys, as FakeMachine::AddTtys reads them, each with a node (a plain file: nothing here opens it).
bool Plug(FakeMachine &machine, const QStringList &ttys)
{
    for (const QString &tty : ttys)
        if (!machine.AddTtys({tty}) || !machine.AddNode(TtyName(tty)))
            return false;
    return true;
}

}  // namespace

// A lost line is known again by what it was, never by the number it had: the same
// adapter by its serial number and interface under whatever name it comes back,
// a port without a serial number by its place in sysfs, a comN entry by what it
// names now. Only sysfs and the port map are read.
class PortIdentityTest : public QObject {
    Q_OBJECT
private slots:
    void FoundAgainOnlyAsTheSameDevice_data();
    void FoundAgainOnlyAsTheSameDevice();
    void NamedEntryIsFollowed();
    void SaysWhatItWaitsFor_data();
    void SaysWhatItWaitsFor();
};

void PortIdentityTest::FoundAgainOnlyAsTheSameDevice_data()
{
    QTest::addColumn<QStringList>("before");  // the machine when the line opened
    QTest::addColumn<int>("port");  // the port opened, by the machine's numbering
    QTest::addColumn<QStringList>("after");  // the machine after the loss
    QTest::addColumn<QString>("found");  // the tty found as the lost one; empty: none

    const QString a = QStringLiteral("ttyUSB0 usb=1-2 serial=A1");
    QTest::newRow("adapter gone, the built-in port takes its number")
        << QStringList{a, "ttyS0 type=4"} << 1 << QStringList{"ttyS0 type=4"} << QString();
    QTest::newRow("another adapter at its number")
        << QStringList{a} << 1 << QStringList{"ttyUSB0 usb=1-3 serial=B2"} << QString();
    QTest::newRow("another adapter of the same kind in its socket")
        << QStringList{a} << 1 << QStringList{"ttyUSB0 usb=1-2 serial=B2"} << QString();
    QTest::newRow("back at another number behind another adapter")
        << QStringList{a} << 1 << QStringList{"ttyUSB0 usb=1-3 serial=B2", "ttyUSB1 usb=1-2 serial=A1"}
        << "ttyUSB1";
    QTest::newRow("back in another socket")
        << QStringList{a} << 1 << QStringList{"ttyUSB3 usb=2-1 serial=A1"} << "ttyUSB3";
    QTest::newRow("the same adapter's other interface is another port")
        << QStringList{a, "ttyUSB1 usb=1-2 serial=A1 if=1"} << 1
        << QStringList{"ttyUSB1 usb=1-2 serial=A1 if=1"} << QString();
    QTest::newRow("second interface back under another number")
        << QStringList{a, "ttyUSB1 usb=1-2 serial=A1 if=1"} << 2
        << QStringList{"ttyUSB0 usb=1-2 serial=A1", "ttyUSB4 usb=1-2 serial=A1 if=1"} << "ttyUSB4";
    QTest::newRow("CDC-ACM device back under another number")
        << QStringList{"ttyACM0 usb=1-4 serial=C3"} << 1 << QStringList{"ttyACM1 usb=1-4 serial=C3"}
        << "ttyACM1";
    QTest::newRow("no serial number: back in its socket under another number")
        << QStringList{"ttyUSB0 usb=1-2"} << 1 << QStringList{"ttyUSB1 usb=1-2"} << "ttyUSB1";
    QTest::newRow("no serial number: one in another socket is another")
        << QStringList{"ttyUSB0 usb=1-2"} << 1 << QStringList{"ttyUSB0 usb=1-3"} << QString();
    QTest::newRow("no serial number: one with a serial number in its socket is another")
        << QStringList{"ttyUSB0 usb=1-2"} << 1 << QStringList{"ttyUSB0 usb=1-2 serial=B2"} << QString();
    QTest::newRow("built-in port gone, the next one takes its number")
        << QStringList{"ttyS0 type=4", "ttyS1 type=4"} << 1 << QStringList{"ttyS1 type=4"} << QString();
    QTest::newRow("built-in port back in its place")
        << QStringList{"ttyS0 type=4", "ttyS1 type=4"} << 1 << QStringList{"ttyS0 type=4", "ttyS1 type=4"}
        << "ttyS0";
    QTest::newRow("still gone") << QStringList{a} << 1 << QStringList{} << QString();
}

void PortIdentityTest::FoundAgainOnlyAsTheSameDevice()
{
    QFETCH(QStringList, before);
    QFETCH(int, port);
    QFETCH(QStringList, after);
    QFETCH(QString, found);

    PortLinks links;
    QVERIFY(links.Unlink(port));
    QVERIFY(Plug(links.machine, before));
    const PortIdentity identity = IdentifyPort(port, QString());
    QCOMPARE(identity.by, PortIdentity::By::MachinePort);
    QCOMPARE(identity.device, DeviceForPort(port));
    QCOMPARE(LookForDevice(identity), identity.device);

    for (const QString &tty : before)
        QVERIFY(links.machine.RemoveTty(TtyName(tty)));
    QCOMPARE(LookForDevice(identity), QString());
    QVERIFY(Plug(links.machine, after));
    QCOMPARE(LookForDevice(identity),
             found.isEmpty() ? QString() : links.machine.DevFolder() + QLatin1Char('/') + found);
}

void PortIdentityTest::NamedEntryIsFollowed()
{
    PortLinks links;
    QVERIFY(Plug(links.machine, {"ttyS0 type=4"}));
    const QString byId = links.machine.DevFolder() + QStringLiteral("/serial/by-id/usb-FTDI_A1-if00-port0");
    QVERIFY(links.machine.AddNode(QStringLiteral("ttyUSB0")));
    QVERIFY(links.machine.AddNode(QStringLiteral("serial/by-id/usb-FTDI_A1-if00-port0"),
                                  links.machine.DevFolder() + QStringLiteral("/ttyUSB0")));
    QVERIFY(links.Link(1, byId));
    const PortIdentity identity = IdentifyPort(1, QString());
    QCOMPARE(identity.by, PortIdentity::By::Entry);
    QCOMPARE(identity.device, byId);

    // The adapter goes and its by-id link with it: the entry names nothing.
    QVERIFY(QFile::remove(byId));
    QCOMPARE(LookForDevice(identity), QString());
    // Removed meanwhile, the entry is gone: the machine's first port is not it.
    QVERIFY(links.Unlink(1));
    QCOMPARE(DeviceForPort(1), links.machine.DevFolder() + QStringLiteral("/ttyS0"));
    QCOMPARE(LookForDevice(identity), QString());
    // The adapter comes back under another number, its by-id link with it.
    QVERIFY(links.Link(1, byId));
    QVERIFY(links.machine.AddNode(QStringLiteral("ttyUSB1")));
    QVERIFY(links.machine.AddNode(QStringLiteral("serial/by-id/usb-FTDI_A1-if00-port0"),
                                  links.machine.DevFolder() + QStringLiteral("/ttyUSB1")));
    QCOMPARE(LookForDevice(identity), byId);
    // The operator points the entry elsewhere: that is the new choice.
    QVERIFY(links.Link(1, links.machine.DevFolder() + QStringLiteral("/ttyS0")));
    QCOMPARE(LookForDevice(identity), links.machine.DevFolder() + QStringLiteral("/ttyS0"));
}

void PortIdentityTest::SaysWhatItWaitsFor_data()
{
    QTest::addColumn<QString>("tty");
    QTest::addColumn<QString>("awaited");  // %1: the machine's dev folder, %2: its root

    QTest::newRow("adapter with a serial number")
        << "ttyUSB0 usb=1-2 serial=A12345"
        << "the USB adapter FTDI FT232R USB UART serial A12345 (was %1/ttyUSB0)";
    QTest::newRow("its second interface")
        << "ttyUSB0 usb=1-2 serial=A12345 if=1"
        << "the USB adapter FTDI FT232R USB UART serial A12345, interface 1 "
           "(was %1/ttyUSB0)";
    QTest::newRow("adapter without a serial number")
        << "ttyUSB0 usb=1-2"
        << "the USB adapter FTDI FT232R USB UART on USB port 1-2 (was %1/ttyUSB0)";
    QTest::newRow("built-in port") << "ttyS0 type=4"
                                   << "the serial port at /sys/class/tty/ttyS0/device (was %1/ttyS0)";
}

void PortIdentityTest::SaysWhatItWaitsFor()
{
    QFETCH(QString, tty);
    QFETCH(QString, awaited);

    PortLinks links;
    QVERIFY(links.Unlink(1));
    QVERIFY(Plug(links.machine, {tty}));
    QCOMPARE(DescribeAwaited(IdentifyPort(1, QString())), awaited.arg(links.machine.DevFolder()));
}

QTEST_APPLESS_MAIN(PortIdentityTest)
#include "tst_port_identity.moc"
