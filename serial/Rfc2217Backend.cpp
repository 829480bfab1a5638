#include "serial/Rfc2217Backend.h"

#include "serial/LineWaits.h"
#include "serial/NetLineTimeouts.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

namespace {

// Client commands of the COM-PORT option; the server answers each with the code plus 100.
constexpr unsigned char SetBaudRate = 1;
constexpr unsigned char SetDataSize = 2;
constexpr unsigned char SetParity = 3;
constexpr unsigned char SetStopSize = 4;
constexpr unsigned char SetControl = 5;
constexpr unsigned char ServerReply = 100;

constexpr unsigned char NoFlowControl = 1;
constexpr unsigned char DtrOn = 8;
constexpr unsigned char RtsOff = 12;

// A rate the server runs within this much of the one asked counts as taken, as for
// a UART whose divisor gives no exact rate.
constexpr long BaudTolerancePercent = 3;

unsigned ParityCode(char parity)
{
    switch (parity) {
        case 'O': return 2;
        case 'E': return 3;
        case 'M': return 4;
        case 'S': return 5;
        default: return 1;
    }
}

unsigned StopSizeCode(int stopTenths)
{
    return stopTenths == 20 ? 2 : stopTenths == 15 ? 3 : 1;
}

std::string ComPortCommand(unsigned char command, std::string_view value)
{
    // Built in place: gcc 12 misreads the concatenation of two temporaries as an
    // overlapping copy (-Wrestrict) in an optimised build.
    std::string payload(1, char(command));
    payload.append(value);
    return TelnetSubnegotiation(Telnet::ComPortOption, payload);
}

std::string OneByte(unsigned value)
{
    return std::string(1, char(value));
}

std::string FourBytes(unsigned value)
{
    return {char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
}

bool WantOurs(unsigned char option)
{
    return option == Telnet::Binary || option == Telnet::ComPortOption || option == Telnet::SuppressGoAhead;
}

// The server's echo would bring our own bytes back as if the board sent them.
bool WantTheirs(unsigned char option)
{
    return option == Telnet::Binary || option == Telnet::SuppressGoAhead;
}

}  // namespace

SerialCode Rfc2217Backend::Open(const NetAddress &address, const LineSettings &settings,
                                std::unique_ptr<LineBackend> &line, LineWaits *waits)
{
    int fd = -1;
    NetLineHold hold;
    if (const SerialCode code = ConnectLine(address, settings, fd, hold, waits); code != SerialCode::Ok)
        return code;
    std::unique_ptr<Rfc2217Backend> opened(new Rfc2217Backend(fd));
    opened->m_hold = std::move(hold);
    // Only the opening's waits may run on the event loop: the line's later requests
    // (settings, modem lines) are made outside any sequence too, and block.
    opened->m_waits = waits;
    const auto cut = [waits] { return waits && waits->Cut(); };
    // As a local line drops what waited in the kernel before the open, what the
    // board sends during the opening is not handed on: it is dropped as it comes.
    opened->m_keepData = false;
    if (const SerialCode code = opened->Negotiate(); code != SerialCode::Ok) {
        // A server's own fault is told by its code; the rest by what the open found.
        // An opening cut short says nothing of the server.
        if (!opened->ServerFault() && !cut())
            NoteNetOpenFailure(address, {opened->m_serverGone       ? NetOpenFault::TurnedAway
                                         : opened->m_comPortRefused ? NetOpenFault::NoComPortOption
                                                                    : NetOpenFault::NoTelnetAnswer,
                                         {}});
        return code;
    }
    // A server that drops the connection while it is being opened serves someone
    // else, whenever in the opening it says so.
    if (const SerialCode code = opened->SetAndConfirm(settings); code != SerialCode::Ok) {
        if (code == SerialCode::LineHungUp && !cut())
            NoteNetOpenFailure(address, {NetOpenFault::TurnedAway, {}});
        return code == SerialCode::LineHungUp ? SerialCode::PortInUse : code;
    }
    opened->SendControl(ComPortCommand(SetControl, OneByte(NoFlowControl))
                        + ComPortCommand(SetControl, OneByte(DtrOn))
                        + ComPortCommand(SetControl, OneByte(RtsOff)));
    std::string().swap(opened->m_pending);
    opened->m_keepData = true;
    opened->m_waits = nullptr;
    line = std::move(opened);
    return SerialCode::Ok;
}

SerialCode Rfc2217Backend::Negotiate()
{
    m_willAsked[Telnet::ComPortOption] = true;
    m_willAsked[Telnet::Binary] = true;
    m_doAsked[Telnet::Binary] = true;
    const Clock::time_point asked = Clock::now();
    SendControl(std::string{char(Telnet::Iac), char(Telnet::Will), char(Telnet::ComPortOption),
                            char(Telnet::Iac), char(Telnet::Will), char(Telnet::Binary), char(Telnet::Iac),
                            char(Telnet::Do), char(Telnet::Binary)});
    const bool decided = Pump(Clock::now() + NetAnswerTimeout,
                              [this] { return m_ours[Telnet::ComPortOption] || m_comPortRefused; });
    if (m_serverGone)
        return GoneCode(SerialCode::PortInUse);
    if (!decided || m_comPortRefused)
        return SerialCode::SettingsRefused;
    TimeAnswer(asked);
    return SerialCode::Ok;
}

void Rfc2217Backend::SendSettings(const LineSettings &settings)
{
    SendControl(ComPortCommand(SetBaudRate, FourBytes(unsigned(settings.baud)))
                + ComPortCommand(SetDataSize, OneByte(unsigned(settings.dataBits)))
                + ComPortCommand(SetParity, OneByte(ParityCode(settings.parity)))
                + ComPortCommand(SetStopSize, OneByte(StopSizeCode(settings.stopTenths))));
}

SerialCode Rfc2217Backend::SetAndConfirm(const LineSettings &settings)
{
    m_confirmed = {};
    const Clock::time_point asked = Clock::now();
    SendSettings(settings);
    const auto allAnswered = [this] {
        return m_confirmed[SetBaudRate] && m_confirmed[SetDataSize] && m_confirmed[SetParity]
               && m_confirmed[SetStopSize];
    };
    Pump(Clock::now() + NetAnswerTimeout, allAnswered);
    if (m_serverGone)
        return GoneCode(SerialCode::LineHungUp);
    if (!allAnswered())
        return SerialCode::SettingsRefused;
    TimeAnswer(asked);
    const long baud = long(*m_confirmed[SetBaudRate]);
    const bool taken = std::abs(baud - settings.baud) * 100 <= long(settings.baud) * BaudTolerancePercent
                       && *m_confirmed[SetDataSize] == unsigned(settings.dataBits)
                       && *m_confirmed[SetParity] == ParityCode(settings.parity)
                       && *m_confirmed[SetStopSize] == StopSizeCode(settings.stopTenths);
    if (!taken)
        return SerialCode::SettingsRefused;
    m_inForce = settings;
    return SerialCode::Ok;
}

SerialCode Rfc2217Backend::Apply(const LineSettings &settings)
{
    if (!UartCanTake(settings))
        return SerialCode::SettingsRefused;
    const SerialCode code = SetAndConfirm(settings);
    if (code == SerialCode::SettingsRefused)
        SendSettings(m_inForce);  // the line is put back as it was, as a UART's would be
    return code;
}

void Rfc2217Backend::TimeAnswer(Clock::time_point asked)
{
    m_roundTrip.Add(std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - asked));
}

void Rfc2217Backend::OnCommand(const TelnetCommand &command)
{
    const unsigned char option = command.option;
    switch (command.verb) {
        case Telnet::Do:
            if (WantOurs(option)) {
                if (!m_ours[option] && !m_willAsked[option])
                    SendNegotiation(Telnet::Will, option);
                m_ours[option] = true;
                m_willAsked[option] = false;
            } else if (!m_refusedOurs[option]) {
                // Refused once: a server that asks again in the same state is not answered.
                SendNegotiation(Telnet::Wont, option);
                m_refusedOurs[option] = true;
            }
            break;
        case Telnet::Dont:
            if (m_ours[option])
                SendNegotiation(Telnet::Wont, option);
            m_ours[option] = false;
            m_willAsked[option] = false;
            m_refusedOurs[option] = false;
            if (option == Telnet::ComPortOption)
                m_comPortRefused = true;
            break;
        case Telnet::Will:
            if (WantTheirs(option)) {
                if (!m_theirs[option] && !m_doAsked[option])
                    SendNegotiation(Telnet::Do, option);
                m_theirs[option] = true;
                m_doAsked[option] = false;
            } else if (!m_refusedTheirs[option]) {
                SendNegotiation(Telnet::Dont, option);
                m_refusedTheirs[option] = true;
            }
            break;
        case Telnet::Wont:
            if (m_theirs[option])
                SendNegotiation(Telnet::Dont, option);
            m_theirs[option] = false;
            m_doAsked[option] = false;
            m_refusedTheirs[option] = false;
            break;
        case Telnet::Sb:
            if (option == Telnet::ComPortOption && !command.payload.empty()) {
                const auto code = static_cast<unsigned char>(command.payload[0]);
                const std::string_view value = std::string_view(command.payload).substr(1);
                if (code > ServerReply + 0 && code <= ServerReply + SetStopSize && !value.empty()) {
                    unsigned number = 0;
                    for (const char c : value)
                        number = (number << 8) | static_cast<unsigned char>(c);
                    m_confirmed[code - ServerReply] = number;
                } else {
                    OnComPortNotice(code, value);
                }
            }
            break;
        default: break;
    }
    m_decoder.SetBinary(m_theirs[Telnet::Binary]);
}
