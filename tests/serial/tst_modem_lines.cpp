#include "serial/SerialPort.h"
#include "tests/support/PortLinks.h"
#include "tests/support/PtyPeer.h"
#include "tests/support/Ser2net.h"

#include <QTest>

#include <cerrno>

using enum SerialCode;

// The modem lines through the component on the lines the tests can hold: a
// pseudo-terminal (none), ser2net's RFC 2217 (the server confirms each request)
// and raw TCP (none). The lines of a real UART are seen in the QEMU guest.
class ModemLinesTest : public QObject {
    Q_OBJECT
private slots:
    void CodesFromErrno_data();
    void CodesFromErrno();
    void ClosedLineRefusesEveryRequest();
    void PseudoTerminalHasNone();
    void Rfc2217ServerConfirmsWhatItSet();
    void RawTcpHasNone();
};

void ModemLinesTest::CodesFromErrno_data()
{
    QTest::addColumn<int>("err");
    QTest::addColumn<SerialCode>("code");

    QTest::newRow("pseudo-terminal: not a modem") << ENOTTY << NoModemLines;
    QTest::newRow("driver without modem control") << EINVAL << NoModemLines;
    QTest::newRow("adapter pulled") << EIO << LineHungUp;
    QTest::newRow("anything else") << ENOMEM << DeviceFailed;
}

void ModemLinesTest::CodesFromErrno()
{
    QFETCH(int, err);
    QFETCH(SerialCode, code);
    QCOMPARE(ModemLineCodeFromErrno(err), code);
}

void ModemLinesTest::ClosedLineRefusesEveryRequest()
{
    SerialPort port;
    ModemStatus status{true, true, true, true};
    QCOMPARE(port.ModemLinesAvailable(), PortNotOpen);
    QCOMPARE(port.SetDTREnable(false), PortNotOpen);
    QCOMPARE(port.SetRTSEnable(true), PortNotOpen);
    QCOMPARE(port.SetBreak(true), PortNotOpen);
    QCOMPARE(port.ReadModemStatus(status), PortNotOpen);
    QCOMPARE(status, ModemStatus{});
}

void ModemLinesTest::PseudoTerminalHasNone()
{
    PortLinks links;
    PtyPeer board;
    QVERIFY(links.Link(1, board.DevicePath()));
    SerialPort port;
    QCOMPARE(port.SetPortOpen(true), Ok);
    ModemStatus status;
    QCOMPARE(port.ModemLinesAvailable(), NoModemLines);
    QCOMPARE(port.SetDTREnable(false), NoModemLines);
    QCOMPARE(port.SetRTSEnable(true), NoModemLines);
    QCOMPARE(port.ReadModemStatus(status), NoModemLines);
    // A pseudo-terminal takes a break and has no wire to hold low: the line goes on.
    QCOMPARE(port.SetBreak(true), Ok);
    QCOMPARE(port.SetBreak(false), Ok);
    QCOMPARE(port.SetOutput("X0000000"), Ok);
    QCOMPARE(board.Receive(8), QByteArray("X0000000"));
}

void ModemLinesTest::Rfc2217ServerConfirmsWhatItSet()
{
    PortLinks links;
    PtyPeer board;
    Ser2net server(board.DevicePath());
    QVERIFY2(server.IsListening(), qPrintable(server.Log()));
    QVERIFY(WritePortAddress(links.Folder(), 1, server.Address()));
    SerialPort port;
    QCOMPARE(port.SetPortOpen(true), Ok);
    QCOMPARE(port.ModemLinesAvailable(), Ok);
    // The board's bytes that arrive while a request waits for its answer are kept.
    QVERIFY(board.Send("mid"));
    // ser2net sets the modem lines of its device and confirms what it set: a
    // pseudo-terminal has none, so DTR and RTS are not confirmed, while the break,
    // which a pseudo-terminal takes, is. Its answer to the break's end says "on"
    // there: an answer is all the end needs.
    QCOMPARE(port.SetDTREnable(false), NotConfirmed);
    QCOMPARE(port.SetRTSEnable(true), NotConfirmed);
    QCOMPARE(port.SetBreak(true), Ok);
    QCOMPARE(port.SetBreak(false), Ok);
    // The modem state ser2net tells for a device without lines: all down.
    ModemStatus status{true, true, true, true};
    QCOMPARE(port.ReadModemStatus(status), Ok);
    QCOMPARE(status, ModemStatus{});
    QCOMPARE(port.SetInputLen(0), Ok);
    QTRY_COMPARE(
        [&] {
            port.Refill();
            return port.InBufferCount();
        }(),
        std::int16_t(3));
    std::string waiting;
    QCOMPARE(port.Input(waiting), Ok);
    QCOMPARE(waiting, std::string("mid"));
    QCOMPARE(port.SetOutput("X0000000"), Ok);
    QCOMPARE(board.Receive(8), QByteArray("X0000000"));
}

void ModemLinesTest::RawTcpHasNone()
{
    PortLinks links;
    PtyPeer board;
    Ser2net server(board.DevicePath(), Ser2net::Option::RawBytes);
    QVERIFY2(server.IsListening(), qPrintable(server.Log()));
    QVERIFY(WritePortAddress(links.Folder(), 1, server.Address()));
    SerialPort port;
    QCOMPARE(port.SetPortOpen(true), Ok);
    ModemStatus status;
    QCOMPARE(port.ModemLinesAvailable(), NoModemLines);
    QCOMPARE(port.SetDTREnable(false), NoModemLines);
    QCOMPARE(port.SetBreak(true), NoModemLines);
    QCOMPARE(port.ReadModemStatus(status), NoModemLines);
    // Nothing of the requests reached the board's bytes.
    QCOMPARE(board.ReceiveAll(100), QByteArray());
}

QTEST_MAIN(ModemLinesTest)
#include "tst_modem_lines.moc"
