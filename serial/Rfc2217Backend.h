#pragma once

#include "serial/LineBackend.h"
#include "serial/NetAddress.h"
#include "serial/RoundTripWindow.h"
#include "serial/TelnetCodec.h"

#include <array>
#include <cerrno>
#include <chrono>
#include <functional>
#include <optional>
#include <poll.h>
#include <string>

class LineWaits;

// A line shared by a telnet server with the COM-PORT option: the settings and the
// modem lines are set on the server's port, and the server's confirmation is the
// read-back. Data crosses in telnet's binary mode when the server grants it (0xFF
// doubled), else in its plain text mode (0xFF doubled, NUL after a lone CR);
// either way every byte value arrives as it was sent.
class Rfc2217Backend final : public LineBackend {
public:
    // Connects, has the option accepted, sets and confirms `settings`, raises DTR and
    // lowers RTS. A server that refuses the option, or does not confirm the settings
    // as asked, gives SettingsRefused; one that closes the connection during the
    // opening (its port taken by another client) gives PortInUse.
    // Its waits run on the event loop where `waits` lets them (see LineWaits.h).
    static SerialCode Open(const NetAddress &address, const LineSettings &settings,
                           std::unique_ptr<LineBackend> &line, LineWaits *waits = nullptr);
    ~Rfc2217Backend() override;

    int Fd() const override { return m_fd; }
    ssize_t Read(char *buffer, size_t size) override;
    ssize_t Write(const char *bytes, size_t size) override;
    SerialCode Apply(const LineSettings &settings) override;
    // Timed on the requests the server answers: the option at the opening, and each
    // setting of the line. Each answer passes the server program, whose latency is
    // what a loaded machine adds to every reply from the board.
    std::chrono::microseconds RoundTrip() const override { return m_roundTrip.Value(); }
    // SET-CONTROL on the server's port, each done once the server confirms it; the
    // status is the modem state the server last notified (none until it has).
    SerialCode ModemLinesAvailable() const override { return SerialCode::Ok; }
    SerialCode SetModemLine(ModemLine line, bool up) override;
    SerialCode SetBreak(bool on) override;
    SerialCode ReadModemStatus(ModemStatus &status) override;
    // Nothing of an earlier write or request waits for the server, and the socket
    // has room.
    bool CanWriteNow() override;
    void SetRequestWaits(LineWaits *waits) override { m_requestWaits = waits; }

private:
    using Clock = std::chrono::steady_clock;
    explicit Rfc2217Backend(int fd);

    SerialCode Negotiate();
    SerialCode SetAndConfirm(const LineSettings &settings);
    void SendSettings(const LineSettings &settings);
    // Reads and decodes until `done` holds, the deadline passes or the server goes.
    bool Pump(Clock::time_point deadline, const std::function<bool()> &done);
    // One slice of a request's wait on the open line, on the event loop (false when
    // it cannot run there); `p` then holds what the socket is ready for.
    bool WaitOnOpenLine(Clock::time_point until, pollfd &p);
    // Takes the time since `asked`, when the requests sent then were answered.
    void TimeAnswer(Clock::time_point asked);
    // Takes one piece from the socket; false when the server is gone.
    bool Receive();
    void Decode(std::string_view raw);
    void OnCommand(const TelnetCommand &command);
    // A COM-PORT answer that is no line setting: control confirmations, modem state.
    void OnComPortNotice(unsigned char code, std::string_view value);
    SerialCode SetControlConfirmed(unsigned char value);
    void SendNegotiation(unsigned char verb, unsigned char option);
    void SendControl(std::string_view bytes);
    // Sends what waits in m_out as far as the socket takes it, never waiting; true
    // when all went.
    bool FlushOut();
    // Ends the line for a fault of the server's: `err` is what Read and Write give
    // from then on (EPROTO a broken protocol, ETIME a server that reads nothing).
    void Fail(int err);
    // True when the server took none of m_out for the write time-out; ends the line.
    bool OutStalled();
    // Whether the line ended by a fault of the server's rather than a hang-up.
    bool ServerFault() const { return m_goneErr == EPROTO || m_goneErr == ETIME; }
    SerialCode GoneCode(SerialCode closed) const;
    // A server that does not read holds its answers back; it is not read on, so that
    // it cannot make more of them.
    bool MayRead() const;

    int m_fd = -1;
    LineWaits *m_waits = nullptr;  // while opening: how its waits wait
    LineWaits *m_requestWaits = nullptr;  // once open: how a request waits for its answer
    NetLineHold m_hold;  // keeps this program's probes off the server while open
    TelnetDecoder m_decoder;
    std::string m_raw;
    std::string m_pending;  // data bytes decoded but not read yet
    std::string m_out;  // wire bytes that found no room yet
    std::string m_wire;  // the data of the latest write as it goes on the wire
    Clock::time_point m_outSince = {};  // when m_out last moved on (or was begun)
    bool m_keepData = true;  // false while opening: what the board sends is dropped
    bool m_serverGone = false;
    int m_goneErr = 0;

    // Option states: ours (we WILL) and the server's (it WILL), and what we asked.
    std::array<bool, 256> m_ours{};
    std::array<bool, 256> m_theirs{};
    std::array<bool, 256> m_willAsked{};
    std::array<bool, 256> m_doAsked{};
    // Options refused, so that a server repeating its offer or request is refused once.
    std::array<bool, 256> m_refusedOurs{};
    std::array<bool, 256> m_refusedTheirs{};
    bool m_comPortRefused = false;

    // The server's latest confirmation of baud, data size, parity and stop size.
    std::array<std::optional<unsigned>, 5> m_confirmed{};
    LineSettings m_inForce;
    RoundTripWindow m_roundTrip;

    std::optional<unsigned char> m_controlConfirmed;
    std::optional<unsigned char> m_modemState;
    bool m_modemMaskSent = false;
};
