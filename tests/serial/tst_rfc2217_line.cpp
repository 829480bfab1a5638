#include "serial/PortProbe.h"
#include "serial/SerialPort.h"
#include "tests/support/PortLinks.h"
#include "tests/support/PtyPeer.h"
#include "tests/support/Ser2net.h"
#include "tests/support/SerialLine.h"

#include <QTest>

#include <termios.h>

using enum SerialCode;

// The serial component on a board behind a network serial server: ser2net in front
// of a pseudo-terminal the test holds, reached as rfc2217://127.0.0.1:PORT.
class Rfc2217LineTest : public QObject {
    Q_OBJECT
private slots:
    void BytesCrossExactly();
    void EveryByteValueBothWays();
    void SettingsReachTheServersPort_data();
    void SettingsReachTheServersPort();
    void SettingsChangedWhileOpen();
    void ServerWithoutTheOptionIsRefused();
    void SecondClientIsToldInUse();
    void ServerStoppedIsHangUpAndComesBack();
    void NoServerIsSaid();
};

namespace {

// The board's pseudo-terminal shared by ser2net as com1.
struct NetLine {
    PortLinks links;
    PtyPeer board;
    Ser2net server;
    SerialPort port;

    explicit NetLine(Ser2net::Option option = Ser2net::Option::ComPort) : server(board.DevicePath(), option)
    {
        WritePortAddress(links.Folder(), 1, server.Address());
    }
};

tcflag_t BoardCflag(const PtyPeer &board)
{
    termios t{};
    return ::tcgetattr(board.MasterFd(), &t) == 0 ? t.c_cflag : 0;
}

// The sequences telnet treats specially, then every value in order, then a long mix.
QByteArray TelnetHardBytes()
{
    static const char special[] = "\r\x00"
                                  "\r\n"
                                  "\rX"
                                  "\xFF"
                                  "\xFF\xFF"
                                  "\r\xFF"
                                  "\xFF\r\x00"
                                  "\r";
    QByteArray bytes(special, sizeof special - 1);
    for (int value = 0; value < 256; ++value)
        bytes.append(char(value));
    return bytes + AllByteValues(64 * 1024);
}

}  // namespace

void Rfc2217LineTest::BytesCrossExactly()
{
    NetLine line;
    QVERIFY2(line.server.IsListening(), qPrintable(line.server.Log()));
    QCOMPARE(line.port.SetPortOpen(true), Ok);
    QVERIFY(line.port.PortOpen());
    QCOMPARE(line.port.SetOutput("X0000000"), Ok);
    QCOMPARE(line.board.Receive(8), QByteArray("X0000000"));
    // Enter sends CR alone: no NUL or LF is added on the way.
    QCOMPARE(line.port.SetOutput("status\r"), Ok);
    QCOMPARE(line.board.Receive(7), QByteArray("status\r"));
    QCOMPARE(line.board.ReceiveAll(100), QByteArray());

    QVERIFY(line.board.Send("Vantrelo board v1.1 ready\r\n"));
    QCOMPARE(CollectInput(line.port, 27, 5000), QByteArray("Vantrelo board v1.1 ready\r\n"));
    QCOMPARE(line.port.InBufferCount(), std::int16_t(0));
    QCOMPARE(line.port.SetPortOpen(false), Ok);
    QCOMPARE(line.port.SetPortOpen(false), PortAlreadyClosed);
}

void Rfc2217LineTest::EveryByteValueBothWays()
{
    NetLine line;
    QCOMPARE(line.port.SetSettings("115200,n,8,1"), Ok);
    QCOMPARE(line.port.SetPortOpen(true), Ok);
    const QByteArray bytes = TelnetHardBytes();

    QCOMPARE(line.port.SetOutput(StdBytes(bytes)), Ok);
    QCOMPARE(line.board.Receive(int(bytes.size()), 20000), bytes);

    QCOMPARE(line.port.SetInputLen(0), Ok);
    QVERIFY(line.board.Send(bytes));
    QCOMPARE(CollectInput(line.port, bytes.size()), bytes);
    QCOMPARE(line.board.ReceiveAll(100), QByteArray());  // nothing came back on its own
}

void Rfc2217LineTest::SettingsReachTheServersPort_data()
{
    QTest::addColumn<QString>("settings");
    QTest::addColumn<SerialCode>("code");
    QTest::addColumn<int>("boardBaud");
    QTest::addColumn<bool>("twoStopBits");

    // A pseudo-terminal keeps the speed and the stop bits it is given but always
    // runs 8 data bits without parity: those two are seen in the server's answer only.
    QTest::newRow("fast, two stop bits") << "115200,n,8,2" << Ok << 115200 << true;
    QTest::newRow("even parity, 7 data bits") << "19200,e,7,1" << Ok << 19200 << false;
    QTest::newRow("odd parity, lower-case letter") << "4800,o,8,1" << Ok << 4800 << false;
    QTest::newRow("mark parity") << "2400,M,8,1" << Ok << 2400 << false;
    QTest::newRow("space parity") << "1200,s,8,2" << Ok << 1200 << true;
    // The server takes 1.5 stop bits without a word: unconfirmed, so refused.
    QTest::newRow("one and a half stop bits, unconfirmed") << "9600,n,5,1.5" << SettingsRefused << 0 << false;
    QTest::newRow("4 data bits, refused before asking") << "9600,n,4,1" << SettingsRefused << 0 << false;
}

void Rfc2217LineTest::SettingsReachTheServersPort()
{
    QFETCH(QString, settings);
    QFETCH(SerialCode, code);
    QFETCH(int, boardBaud);
    QFETCH(bool, twoStopBits);
    NetLine line;
    QCOMPARE(line.port.SetSettings(settings.toStdString()), Ok);
    QCOMPARE(line.port.SetPortOpen(true), code);
    QCOMPARE(line.port.PortOpen(), code == Ok);
    if (code != Ok)
        return;
    QCOMPARE(line.board.BaudRate(), boardBaud);
    QCOMPARE(bool(BoardCflag(line.board) & CSTOPB), twoStopBits);
    QCOMPARE(line.port.BaudRate(), boardBaud);  // the pacing's rate
    QCOMPARE(line.port.SetOutput("F5000000"), Ok);
    QCOMPARE(line.board.Receive(8), QByteArray("F5000000"));
}

void Rfc2217LineTest::SettingsChangedWhileOpen()
{
    NetLine line;
    QCOMPARE(line.port.SetPortOpen(true), Ok);
    QCOMPARE(line.board.BaudRate(), 9600);

    QVERIFY(line.board.Send("before"));
    QCOMPARE(line.port.SetSettings("38400,n,8,2"), Ok);
    QCOMPARE(line.board.BaudRate(), 38400);
    QVERIFY(BoardCflag(line.board) & CSTOPB);
    QCOMPARE(line.port.Settings(), std::string("38400,n,8,2"));

    // Refused: the line stays as it was, and bytes that came meanwhile are kept.
    QCOMPARE(line.port.SetSettings("9600,n,5,1.5"), SettingsRefused);
    QCOMPARE(line.port.Settings(), std::string("38400,n,8,2"));
    QTRY_COMPARE(line.board.BaudRate(), 38400);
    QVERIFY(line.board.Send(" after"));
    QCOMPARE(line.port.SetInputLen(0), Ok);
    QCOMPARE(CollectInput(line.port, 12, 5000), QByteArray("before after"));
}

void Rfc2217LineTest::ServerWithoutTheOptionIsRefused()
{
    // A telnet server that declines the COM-PORT option cannot set the line: the
    // settings cannot be confirmed, as with a UART that refuses them.
    NetLine line(Ser2net::Option::PlainTelnet);
    QVERIFY2(line.server.IsListening(), qPrintable(line.server.Log()));
    QCOMPARE(line.port.SetPortOpen(true), SettingsRefused);
    QVERIFY(!line.port.PortOpen());
    QCOMPARE(line.board.ReceiveAll(100), QByteArray());
}

void Rfc2217LineTest::SecondClientIsToldInUse()
{
    // ser2net serves one client at a time and turns the next away.
    NetLine line;
    QCOMPARE(line.port.SetPortOpen(true), Ok);
    SerialPort second;
    const SerialCode code = second.SetPortOpen(true);
    QCOMPARE(code, PortInUse);
    QCOMPARE(OpenFailureReason(1, code),
             line.server.Address() + QStringLiteral(" is in use by another program"));
    QCOMPARE(line.port.SetOutput("X0000000"), Ok);
    QCOMPARE(line.board.Receive(8), QByteArray("X0000000"));
}

void Rfc2217LineTest::ServerStoppedIsHangUpAndComesBack()
{
    NetLine line;
    QCOMPARE(line.port.SetPortOpen(true), Ok);
    QVERIFY(line.board.Send("last"));
    QTRY_COMPARE(line.port.InBufferCount(), std::int16_t(4));

    line.server.Stop();
    QTRY_VERIFY([&] {
        line.port.Refill();
        return line.port.HungUp();
    }());
    QVERIFY(line.port.PortOpen());
    QCOMPARE(line.port.SetOutput("X0000000"), LineHungUp);
    QCOMPARE(line.port.SetInputLen(0), Ok);
    QCOMPARE(CollectInput(line.port, 4, 1000), QByteArray("last"));
    // The server is looked for once the hung-up line is closed, as the console does.
    QCOMPARE(line.port.SetPortOpen(false), Ok);
    QVERIFY(!PortDeviceIsThere(1));

    QVERIFY(line.server.Start());
    QVERIFY(PortDeviceIsThere(1));
    QCOMPARE(line.board.ReceiveAll(100), QByteArray());  // looking sent the board nothing
    QCOMPARE(line.port.SetPortOpen(true), Ok);
    QVERIFY(!line.port.HungUp());
    QCOMPARE(line.port.SetOutput("X0000000"), Ok);
    QCOMPARE(line.board.Receive(8), QByteArray("X0000000"));
}

void Rfc2217LineTest::NoServerIsSaid()
{
    PortLinks links;
    const int free = FreeLoopbackPort();
    const QString address = QStringLiteral("rfc2217://127.0.0.1:%1").arg(free);
    QVERIFY(WritePortAddress(links.Folder(), 1, address));
    SerialPort port;
    const SerialCode code = port.SetPortOpen(true);
    QCOMPARE(code, NoServer);
    QVERIFY(!port.PortOpen());
    const PortProbe probe = ProbePort(1);
    QCOMPARE(probe.state, PortState::NoServer);
    QCOMPARE(probe.device, address);
    QCOMPARE(probe.route, QStringLiteral("the file com1"));
    QCOMPARE(OpenFailureReason(1, code), QStringLiteral("127.0.0.1:%1: connection refused").arg(free));
}

QTEST_MAIN(Rfc2217LineTest)
#include "tst_rfc2217_line.moc"
