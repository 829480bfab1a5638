/*
 * Joins a SerialPort to a TCP socket that the test itself serves, and compares what one end sends
 * with what the other end gets. RawLine writes the server's address as port 1 in its constructor,
 * so the order is fixed: build it, open the port, call Accept, and only then exchange bytes. Port
 * and server share one test thread, so the waits on the server side are bounded by poll, and
 * silence shows up as a short result.
 */
#include "serial/PortProbe.h"
#include "serial/SerialPort.h"
#include "tests/support/PortLinks.h"
#include "tests/support/Ser2net.h"
#include "tests/support/SerialLine.h"

#include <QElapsedTimer>
#include <QTest>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

using enum SerialCode;

// The serial component on a line shared as raw bytes over TCP, against a loopback
// listener the test holds as the server.
class RawTcpLineTest : public QObject {
    Q_OBJECT
private slots:
    void BytesCrossAsTheyAre();
    void SettingsChangeNothingOnTheWire();
    void ServerClosingIsHangUp();
};

namespace {

// A server on 127.0.0.1 that takes one connection and reads and writes its bytes.
class LoopbackServer {
public:
    LoopbackServer()
    {
        m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // The zeroed sin_port lets the kernel pick a free port, and getsockname reads it back. If
        // a step fails, m_port stays 0.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(m_listen, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0
            && ::listen(m_listen, 1) == 0
            && ::getsockname(m_listen, reinterpret_cast<sockaddr *>(&address), &length) == 0)
            m_port = ntohs(address.sin_port);
    }
    ~LoopbackServer()
    {
        CloseClient();
        ::close(m_listen);
    }

    QString Address() const { return QStringLiteral("tcp://127.0.0.1:%1").arg(m_port); }
    bool Accept()
    {
        // The kernel completes a connection from the listen queue, so a client can connect before
        // accept4 runs on this same thread.
        pollfd p{m_listen, POLLIN, 0};
        if (::poll(&p, 1, 3000) != 1)
            return false;
        m_client = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
        return m_client >= 0;
    }
    bool Send(const QByteArray &bytes)
    {
        // A short count is a failure, since the remaining bytes are not sent again.
        return ::send(m_client, bytes.constData(), size_t(bytes.size()), 0) == bytes.size();
    }
    // quietMs limits each silence, not the whole transfer, as every chunk starts a new wait. The
    // result may be shorter than count after a timeout or close, or longer, because recv takes
    // whatever has arrived.
    QByteArray Receive(qsizetype count, int quietMs = 2000)
    {
        QByteArray got;
        char buffer[65536];
        while (got.size() < count) {
            pollfd p{m_client, POLLIN, 0};
            if (::poll(&p, 1, quietMs) != 1)
                break;
            const ssize_t n = ::recv(m_client, buffer, sizeof buffer, 0);
            if (n <= 0)
                break;
            got.append(buffer, n);
        }
        return got;
    }
    void CloseClient()
    {
        if (m_client >= 0)
            ::close(m_client);
        // Resetting to -1 lets the destructor run after a test closed the client by hand, without
        // closing a reused descriptor number.
        m_client = -1;
    }

private:
    int m_listen = -1;
    int m_client = -1;
    int m_port = 0;
};

// Members are destroyed in reverse order, so the port goes before the server and the links.
struct RawLine {
    PortLinks links;
    LoopbackServer server;
    SerialPort port;
    RawLine() { WritePortAddress(links.Folder(), 1, server.Address()); }
};

}  // namespace

void RawTcpLineTest::BytesCrossAsTheyAre()
{
    RawLine line;
    QCOMPARE(line.port.SetPortOpen(true), Ok);
    QVERIFY(line.server.Accept());
    // The explicit 7 keeps the embedded NUL; counting up to it would stop after 5 bytes.
    QByteArray bytes("\xFF\xFF\xFD\x2C\r\x00\r", 7);  // what telnet would take for itself
    bytes += AllByteValues(256 * 1024);

    QCOMPARE(line.port.SetOutput(StdBytes(bytes)), Ok);
    QCOMPARE(line.server.Receive(bytes.size()), bytes);
    QCOMPARE(line.port.SetInputLen(0), Ok);
    QVERIFY(line.server.Send(bytes));
    QCOMPARE(CollectInput(line.port, bytes.size()), bytes);
}

void RawTcpLineTest::SettingsChangeNothingOnTheWire()
{
    RawLine line;
    QCOMPARE(line.port.SetPortOpen(true), Ok);
    QVERIFY(line.server.Accept());
    QCOMPARE(line.port.SetSettings("1200,e,7,2"), Ok);
    QCOMPARE(line.port.BaudRate(), 1200);  // the pacing follows the operator's word
    QCOMPARE(line.port.SetSettings("9600,n,4,1"), SettingsRefused);  // no line runs that
    QCOMPARE(line.port.Settings(), std::string("1200,e,7,2"));
    // Anything sent since the connection opened would be waiting here, so 200 ms of silence covers
    // both settings calls.
    QCOMPARE(line.server.Receive(1, 200), QByteArray());

    // The server a line of this program holds is not asked, only once it is closed.
    QCOMPARE(ProbePort(1).state, PortState::OpenHere);
    QCOMPARE(line.port.SetPortOpen(false), Ok);
    const PortProbe probe = ProbePort(1);
    QCOMPARE(probe.state, PortState::Available);
    QVERIFY2(probe.remark.contains(QStringLiteral("the server answers"))
                 && probe.remark.contains(QStringLiteral("change nothing on the wire")),
             qPrintable(probe.remark));
}

void RawTcpLineTest::ServerClosingIsHangUp()
{
    RawLine line;
    QCOMPARE(line.port.SetPortOpen(true), Ok);
    QVERIFY(line.server.Accept());
    QVERIFY(line.server.Send("bye"));
    // The close follows "bye" in the stream, so the three bytes must still be readable after the
    // hang-up.
    line.server.CloseClient();
    QTRY_VERIFY([&] {
        line.port.Refill();
        return line.port.HungUp();
    }());
    QCOMPARE(line.port.SetOutput("X0000000"), LineHungUp);
    QCOMPARE(line.port.SetInputLen(0), Ok);
    QCOMPARE(CollectInput(line.port, 3, 1000), QByteArray("bye"));
    QCOMPARE(line.port.SetPortOpen(false), Ok);
}

QTEST_MAIN(RawTcpLineTest)
#include "tst_raw_tcp_line.moc"
