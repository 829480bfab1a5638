/*
 * Drives SerialPort through misuse, settings and exclusive opening, checking both the code it
 * returns and the state it leaves behind. Most tests build a SerialLine, change the port, then
 * read the terminal attributes or bytes from the peer's side of the pseudo-terminal. Settings are
 * tried both closed and open, because text that parses but suits no line is refused at a different
 * moment in each state. Every test function builds its own ports, so no port state passes from one
 * to the next.
 */
#include "tests/support/SerialLine.h"

#include <QTest>

#include <cerrno>
#include <termios.h>

using enum SerialCode;

namespace {

// Newer kernels force 8 data bits without parity on a pseudo-terminal, whatever
// the console asks; the character format can be read back only where it is kept.
bool PtyKeepsCharacterFormat()
{
    // Uses a pseudo-terminal of its own, so the trial leaves the line under test alone. A failed
    // tcgetattr counts as not keeping the format, which skips the checks that depend on it.
    PtyPeer probe;
    termios t{};
    if (tcgetattr(probe.MasterFd(), &t) != 0)
        return false;
    // CSIZE has to be cleared first: CS8 contains the bits of CS7, so adding CS7 to it would leave
    // CS8.
    t.c_cflag = (t.c_cflag & ~tcflag_t(CSIZE)) | CS7 | PARENB;
    tcsetattr(probe.MasterFd(), TCSANOW, &t);
    // tcsetattr may report success when only some changes took effect, so the attributes are read
    // back to decide.
    tcgetattr(probe.MasterFd(), &t);
    return (t.c_cflag & CSIZE) == CS7 && (t.c_cflag & PARENB);
}

}  // namespace

// Opening, closing and the line settings of the serial component, with a
// pseudo-terminal as the board.
class SerialPortTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void CodesForMisuse();
    // Qt Test calls the slot ending in _data first, then runs the slot without that ending once
    // per row.
    void CodesFromErrno_data();
    void CodesFromErrno();
    void CommPortValues_data();
    void CommPortValues();
    void SettingsNoLineTakes_data();
    void SettingsNoLineTakes();
    void SettingsRefusedWhileOpen_data();
    void SettingsRefusedWhileOpen();
    void UnparsableSettingsRefused_data();
    void UnparsableSettingsRefused();
    void TermiosApplied_data();
    void TermiosApplied();
    void SettingsWhileOpenApplyAtOnce();
    void OpenIsExclusive_data();
    void OpenIsExclusive();
};

void SerialPortTest::initTestCase()
{
    // A failure in initTestCase keeps Qt Test from running the other tests, which would fail for
    // want of a pseudo-terminal.
    QVERIFY(PtyPeer().IsValid());
}

void SerialPortTest::CodesForMisuse()
{
    // One line goes through closed, missing device, open and closed again, so each refusal is also
    // shown to leave the port usable for the next step.
    SerialLine line;
    SerialPort &port = line.port;
    std::string got;
    QCOMPARE(port.SetOutput("x"), PortNotOpen);
    QCOMPARE(port.Input(got), PortNotOpen);
    QCOMPARE(port.InBufferCount(), std::int16_t(0));
    QCOMPARE(port.SetPortOpen(false), PortAlreadyClosed);

    QCOMPARE(port.SetCommPort(2), Ok);  // com2 points at a missing device
    QCOMPARE(port.SetPortOpen(true), NoSuchPort);
    QVERIFY(!port.PortOpen());

    QCOMPARE(port.SetCommPort(1), Ok);
    QCOMPARE(port.SetPortOpen(true), Ok);
    QVERIFY(port.PortOpen());
    // The second open is refused without disturbing the first, hence PortOpen is checked again.
    QCOMPARE(port.SetPortOpen(true), PortAlreadyOpen);
    QVERIFY(port.PortOpen());
    QCOMPARE(port.SetCommPort(2), NotWhileOpen);
    QCOMPARE(port.CommPort(), std::int16_t(1));
    QCOMPARE(port.SetPortOpen(false), Ok);
    QVERIFY(!port.PortOpen());
}

void SerialPortTest::CodesFromErrno_data()
{
    QTest::addColumn<int>("err");
    QTest::addColumn<SerialCode>("code");
    QTest::addColumn<QByteArray>("reason");

    QTest::newRow("missing device") << ENOENT << NoSuchPort << QByteArray("no such device");
    QTest::newRow("device without hardware") << ENXIO << NoSuchPort << QByteArray("no such device");
    QTest::newRow("not a terminal") << ENOTTY << NotSerialLine << QByteArray("not a serial line");
    QTest::newRow("no permission") << EACCES << PermissionDenied << QByteArray("permission denied");
    QTest::newRow("held exclusively") << EBUSY << PortInUse << QByteArray("device busy");
    QTest::newRow("locked by another process") << EWOULDBLOCK << PortInUse << QByteArray("device busy");
    QTest::newRow("device gone") << EIO << LineHungUp << QByteArray("line hung up");
    QTest::newRow("server broke its protocol")
        << EPROTO << SerialCode::ServerMalformed << QByteArray("the server sent a malformed option");
    QTest::newRow("server reads nothing") << ETIME << WriteTimedOut << QByteArray("line takes no data");
    QTest::newRow("anything else") << ENOMEM << WriteFailed << QByteArray("write failed");
}

void SerialPortTest::CodesFromErrno()
{
    QFETCH(int, err);
    QFETCH(SerialCode, code);
    QFETCH(QByteArray, reason);
    // WriteFailed is the fallback for an errno with no code of its own. ENOMEM takes that way and
    // reads "write failed", while the other rows must override it.
    QCOMPARE(SerialCodeFromErrno(err, WriteFailed), code);
    QCOMPARE(QByteArray(SerialCodeReason(code)), reason);
}

void SerialPortTest::CommPortValues_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<SerialCode>("code");
    QTest::addColumn<int>("inForce");

    QTest::newRow("first port") << 1 << Ok << 1;
    QTest::newRow("high number") << 255 << Ok << 255;
    QTest::newRow("zero refused") << 0 << InvalidValue << 3;
    QTest::newRow("negative refused") << -2 << InvalidValue << 3;
}

void SerialPortTest::CommPortValues()
{
    QFETCH(int, value);
    QFETCH(SerialCode, code);
    QFETCH(int, inForce);
    SerialPort port;
    // 3 is none of the values tried, so a refused number that was stored anyway, such as 0, would
    // show in CommPort.
    QCOMPARE(port.SetCommPort(3), Ok);
    QCOMPARE(port.SetCommPort(std::int16_t(value)), code);
    QCOMPARE(port.CommPort(), std::int16_t(inForce));
}

// These strings have four well-formed elements but name a combination or rate that cannot be set.
// The rows serve both the closed and the open test.
void SerialPortTest::SettingsNoLineTakes_data()
{
    QTest::addColumn<QString>("settings");

    QTest::newRow("4 data bits") << "9600,n,4,1";
    QTest::newRow("1.5 stop bits with 8 data bits") << "9600,n,8,1.5";
    QTest::newRow("1.5 stop bits with 6 data bits") << "9600,e,6,1.5";
    QTest::newRow("2 stop bits with 5 data bits") << "9600,n,5,2";
    QTest::newRow("rate termios lacks") << "14400,n,8,1";
    QTest::newRow("partly typed rate") << "96,N,8,1";
}

void SerialPortTest::SettingsNoLineTakes()
{
    QFETCH(QString, settings);
    SerialLine line;
    // A closed port accepts and stores such settings; the refusal comes when opening has to apply
    // them.
    QCOMPARE(line.port.SetSettings(settings.toStdString()), Ok);
    QCOMPARE(line.port.Settings(), settings.toStdString());
    QCOMPARE(line.port.SetPortOpen(true), SettingsRefused);
    QVERIFY(!line.port.PortOpen());
    QCOMPARE(line.port.InBufferCount(), std::int16_t(0));

    // Nothing stayed half open: not the descriptor, not its lock.
    QCOMPARE(line.port.SetSettings("9600,n,8,1"), Ok);
    // A descriptor or lock left over from the refused open would make this one fail.
    QCOMPARE(line.port.SetPortOpen(true), Ok);
}

void SerialPortTest::SettingsRefusedWhileOpen_data()
{
    // Sharing the rows keeps both states tested with the same strings.
    SettingsNoLineTakes_data();
}

void SerialPortTest::SettingsRefusedWhileOpen()
{
    QFETCH(QString, settings);
    SerialLine line;
    // 19200 differs from the initial 9600, so falling back to the defaults instead of keeping the
    // settings in force would be noticed.
    QCOMPARE(line.port.SetSettings("19200,n,8,1"), Ok);
    QCOMPARE(line.port.SetPortOpen(true), Ok);
    // With the line open the settings must be applied at once, so SetSettings itself reports the
    // refusal, and the peer's rate shows that the device kept its old speed too.
    QCOMPARE(line.port.SetSettings(settings.toStdString()), SettingsRefused);
    QVERIFY(line.port.PortOpen());
    QCOMPARE(line.port.Settings(), std::string("19200,n,8,1"));
    QCOMPARE(line.port.BaudRate(), 19200);
    QCOMPARE(line.peer.BaudRate(), 19200);
}

void SerialPortTest::UnparsableSettingsRefused_data()
{
    QTest::addColumn<QString>("settings");
    QTest::addColumn<bool>("open");

    // Each malformed string is added once per state, ten rows in all, with the state in the row
    // name to keep the names distinct.
    for (const bool open : {false, true}) {
        const char *state = open ? "open" : "closed";
        QTest::addRow("empty rate, %s", state) << ",N,8,1" << open;
        QTest::addRow("empty parity, %s", state) << "1200,,8,1" << open;
        QTest::addRow("unknown parity letter, %s", state) << "9600,x,8,1" << open;
        QTest::addRow("three elements, %s", state) << "9600,n,8" << open;
        QTest::addRow("9 data bits, %s", state) << "9600,n,9,1" << open;
    }
}

void SerialPortTest::UnparsableSettingsRefused()
{
    QFETCH(QString, settings);
    QFETCH(bool, open);
    SerialLine line;
    QCOMPARE(line.port.SetSettings("2400,e,7,1"), Ok);
    if (open)
        QCOMPARE(line.port.SetPortOpen(true), Ok);
    // Unlike settings that parse but suit no line, these give InvalidValue whether the port is
    // open or closed, and the earlier 2400,e,7,1 stays in force.
    QCOMPARE(line.port.SetSettings(settings.toStdString()), InvalidValue);
    QCOMPARE(line.port.Settings(), std::string("2400,e,7,1"));
    QCOMPARE(line.port.BaudRate(), 2400);
    QCOMPARE(line.port.PortOpen(), open);
}

void SerialPortTest::TermiosApplied_data()
{
    QTest::addColumn<QString>("settings");
    QTest::addColumn<int>("speed");
    QTest::addColumn<int>("size");
    // Odd is PARENB with PARODD, mark adds CMSPAR to those two, and space is PARENB with CMSPAR
    // alone.
    QTest::addColumn<int>("parity");  // PARENB, PARODD, CMSPAR
    QTest::addColumn<bool>("twoStopBits");

    QTest::newRow("initial settings") << "9600,n,8,1" << int(B9600) << int(CS8) << 0 << false;
    QTest::newRow("lowest rate, even, 2 stop") << "50,E,7,2" << int(B50) << int(CS7) << int(PARENB) << true;
    QTest::newRow("highest rate, odd")
        << "4000000,o,6,1" << int(B4000000) << int(CS6) << int(PARENB | PARODD) << false;
    // termios has no flag for 1.5 stop bits; CSTOPB together with CS5 stands for it, so two stop
    // bits are expected here.
    QTest::newRow("mark, 5 data, 1.5 stop")
        << "110,M,5,1.5" << int(B110) << int(CS5) << int(PARENB | PARODD | CMSPAR) << true;
    QTest::newRow("space, 2 stop") << "230400,s,8,2" << int(B230400) << int(CS8) << int(PARENB | CMSPAR)
                                   << true;
}

void SerialPortTest::TermiosApplied()
{
    QFETCH(QString, settings);
    QFETCH(int, speed);
    QFETCH(int, size);
    QFETCH(int, parity);
    QFETCH(bool, twoStopBits);

    SerialLine line;
    QCOMPARE(line.port.SetSettings(settings.toStdString()), Ok);
    QCOMPARE(line.port.SetPortOpen(true), Ok);
    termios t{};
    // On Linux, the attributes read through the master are those of the terminal side the port has
    // opened.
    QCOMPARE(tcgetattr(line.peer.MasterFd(), &t), 0);

    QCOMPARE(int(cfgetospeed(&t)), speed);
    QCOMPARE(int(cfgetispeed(&t)), speed);
    QCOMPARE(bool(t.c_cflag & CSTOPB), twoStopBits);
    // PARENB is taken out because a pseudo-terminal may drop it. For mark parity this leaves
    // PARODD and CMSPAR to compare; without parity their values do not matter.
    if (parity & PARENB)
        QCOMPARE(int(t.c_cflag & (PARODD | CMSPAR)), parity & ~int(PARENB));
    if (PtyKeepsCharacterFormat()) {
        QCOMPARE(int(t.c_cflag & CSIZE), size);
        QCOMPARE(int(t.c_cflag & PARENB), parity & int(PARENB));
    }
    // Raw line, receiver on, no flow control of either kind, errors marked when
    // parity is checked.
    QCOMPARE(int(t.c_cflag & (CLOCAL | CREAD | CRTSCTS)), int(CLOCAL | CREAD));
    // Left on, ICRNL would turn CR into LF, ISTRIP would cut bytes to seven bits, and IXON would
    // swallow the XON and XOFF bytes.
    QCOMPARE(int(t.c_iflag & (IXON | IXOFF | ISTRIP | ICRNL | IGNPAR)), 0);
    QCOMPARE(int(t.c_iflag & (INPCK | PARMRK)), (parity & PARENB) ? int(INPCK | PARMRK) : 0);
    // ICANON would hold input back until a line ends, and ECHO would send the board's own bytes
    // back to it.
    QCOMPARE(int(t.c_lflag & (ICANON | ECHO | ISIG | IEXTEN)), 0);
    QCOMPARE(int(t.c_oflag & OPOST), 0);
    // BaudRate gives the plain number, not a termios constant: "110,M,5,1.5" is cut at the first
    // comma and must give 110.
    QCOMPARE(line.port.BaudRate(), settings.section(',', 0, 0).toInt());
}

void SerialPortTest::SettingsWhileOpenApplyAtOnce()
{
    SerialLine line;
    QCOMPARE(line.port.SetPortOpen(true), Ok);
    // The rate before the change is checked so that the later 115200 can only come from
    // SetSettings.
    QCOMPARE(line.peer.BaudRate(), 9600);
    QCOMPARE(line.port.SetSettings("115200,e,7,2"), Ok);
    QVERIFY(line.port.PortOpen());
    QCOMPARE(line.peer.BaudRate(), 115200);
    QCOMPARE(line.port.BaudRate(), 115200);
    QCOMPARE(line.port.Settings(), std::string("115200,e,7,2"));

    // Still the same working line.
    QCOMPARE(line.port.SetOutput("ok"), Ok);
    QCOMPARE(line.peer.Receive(2), QByteArray("ok"));
}

void SerialPortTest::OpenIsExclusive_data()
{
    QTest::addColumn<int>("secondPort");
    QTest::newRow("same number") << 1;
    QTest::newRow("other number, same device") << 2;
}

void SerialPortTest::OpenIsExclusive()
{
    QFETCH(int, secondPort);
    SerialLine line;
    // Port 2 now leads to the same device as port 1, so the second row shows that exclusion
    // follows the device, not the port number.
    QVERIFY(line.links.Link(2, line.peer.DevicePath()));
    SerialPort second;
    QCOMPARE(second.SetCommPort(std::int16_t(secondPort)), Ok);

    QCOMPARE(line.port.SetPortOpen(true), Ok);
    QCOMPARE(second.SetPortOpen(true), PortInUse);
    QVERIFY(!second.PortOpen());
    // The refused second open must not have taken the working line away from its holder.
    QCOMPARE(line.port.SetOutput("a"), Ok);
    QCOMPARE(line.peer.Receive(1), QByteArray("a"));

    QCOMPARE(line.port.SetPortOpen(false), Ok);
    QCOMPARE(second.SetPortOpen(true), Ok);
    // The roles are now swapped: closing released the device to the second port, which shuts out
    // the first in turn.
    QCOMPARE(line.port.SetPortOpen(true), PortInUse);
}

// This main creates no application object, so these tests run without a Qt event loop.
QTEST_APPLESS_MAIN(SerialPortTest)
#include "tst_serial_port.moc"
