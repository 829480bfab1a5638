#include "serial/SerialPort.h"
#include "tests/support/PortLinks.h"
#include "tests/support/PtyPeer.h"

#include <QTest>

using enum SerialCode;

// A device path given to the component in place of the port map: it wins over
// CommPort while set, cannot change under an open line, and empty hands the
// choice back to the port map.
class SerialDevicePathTest : public QObject {
    Q_OBJECT
private slots:
    void PathWinsOverThePortMapUntilCleared();
    void MissingPathIsNoSuchPort();
};

void SerialDevicePathTest::PathWinsOverThePortMapUntilCleared()
{
    PortLinks links;  // every port number reaches a missing device
    PtyPeer peer;
    QVERIFY(peer.IsValid());
    SerialPort port;
    QCOMPARE(port.SetPortOpen(true), NoSuchPort);

    QCOMPARE(port.SetDevicePath(peer.DevicePath().toStdString()), Ok);
    QCOMPARE(port.DevicePath(), peer.DevicePath().toStdString());
    QCOMPARE(port.SetPortOpen(true), Ok);
    QCOMPARE(port.SetDevicePath(std::string()), NotWhileOpen);
    QCOMPARE(port.SetOutput("X0000000"), Ok);
    QCOMPARE(peer.Receive(8), QByteArray("X0000000"));

    // The path is held exclusively like any port.
    SerialPort second;
    QCOMPARE(second.SetDevicePath(peer.DevicePath().toStdString()), Ok);
    QCOMPARE(second.SetPortOpen(true), PortInUse);

    QCOMPARE(port.SetPortOpen(false), Ok);
    QCOMPARE(port.SetDevicePath(std::string()), Ok);
    QCOMPARE(port.SetPortOpen(true), NoSuchPort);
}

void SerialDevicePathTest::MissingPathIsNoSuchPort()
{
    SerialPort port;
    QCOMPARE(port.SetDevicePath("/dev/no-such-serial-device"), Ok);
    QCOMPARE(port.SetPortOpen(true), NoSuchPort);
    QVERIFY(!port.PortOpen());
}

QTEST_APPLESS_MAIN(SerialDevicePathTest)
#include "tst_serial_device_path.moc"
