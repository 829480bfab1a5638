// The modem lines of a line shared by a telnet server with the COM-PORT option:
// SET-CONTROL requests the server confirms, and the modem state it notifies.
#include "serial/Rfc2217Backend.h"

#include "serial/NetLineTimeouts.h"

namespace {

constexpr unsigned char SetControl = 5;
constexpr unsigned char SetModemStateMask = 11;
constexpr unsigned char ServerReply = 100;
constexpr unsigned char NotifyModemState = 7;

constexpr unsigned char BreakOn = 5;
constexpr unsigned char BreakOff = 6;
constexpr unsigned char DtrOn = 8;
constexpr unsigned char DtrOff = 9;
constexpr unsigned char RtsOn = 11;
constexpr unsigned char RtsOff = 12;

// The modem state's line bits (the low four tell changes, which are not asked for).
constexpr unsigned char StateCts = 0x10;
constexpr unsigned char StateDsr = 0x20;
constexpr unsigned char StateRi = 0x40;
constexpr unsigned char StateDcd = 0x80;

std::string ComPortRequest(unsigned char command, unsigned char value)
{
    std::string payload(1, char(command));
    payload.push_back(char(value));
    return TelnetSubnegotiation(Telnet::ComPortOption, payload);
}

}  // namespace

SerialCode Rfc2217Backend::SetModemLine(ModemLine line, bool up)
{
    if (line == ModemLine::Dtr)
        return SetControlConfirmed(up ? DtrOn : DtrOff);
    return SetControlConfirmed(up ? RtsOn : RtsOff);
}

SerialCode Rfc2217Backend::SetBreak(bool on)
{
    if (on)
        return SetControlConfirmed(BreakOn);
    // The end of a break counts as done once the server answers it at all: ser2net
    // answers "on" for a device that keeps no break state (a pseudo-terminal), and
    // a line is never left to the caller held in a break it cannot end.
    const SerialCode code = SetControlConfirmed(BreakOff);
    return code == SerialCode::NotConfirmed && m_controlConfirmed == BreakOn ? SerialCode::Ok : code;
}

SerialCode Rfc2217Backend::SetControlConfirmed(unsigned char value)
{
    if (m_serverGone)
        return SerialCode::LineHungUp;
    m_controlConfirmed.reset();
    SendControl(ComPortRequest(SetControl, value));
    // Data that arrives meanwhile waits in m_pending for the next read. The answers
    // to the requests of the opening may still be on their way: only this one counts.
    const auto answered = [this, value] {
        return m_controlConfirmed == value || (value == BreakOff && m_controlConfirmed == BreakOn);
    };
    Pump(Clock::now() + NetAnswerTimeout, answered);
    if (m_serverGone)
        return SerialCode::LineHungUp;
    if (m_controlConfirmed != value)
        return SerialCode::NotConfirmed;
    return SerialCode::Ok;
}

SerialCode Rfc2217Backend::ReadModemStatus(ModemStatus &status)
{
    status = {};
    if (m_serverGone)
        return SerialCode::LineHungUp;
    // Asked for once: from then on the server notifies each change of the four lines.
    if (!m_modemMaskSent) {
        m_modemMaskSent = true;
        SendControl(ComPortRequest(SetModemStateMask, StateCts | StateDsr | StateRi | StateDcd));
    }
    if (!m_modemState)
        return SerialCode::NoModemLines;
    status.cts = (*m_modemState & StateCts) != 0;
    status.dsr = (*m_modemState & StateDsr) != 0;
    status.dcd = (*m_modemState & StateDcd) != 0;
    status.ri = (*m_modemState & StateRi) != 0;
    return SerialCode::Ok;
}

void Rfc2217Backend::OnComPortNotice(unsigned char code, std::string_view value)
{
    if (value.empty())
        return;
    const auto first = static_cast<unsigned char>(value.front());
    if (code == ServerReply + SetControl)
        m_controlConfirmed = first;
    else if (code == ServerReply + NotifyModemState)
        m_modemState = first;
    // Line state notices and flow control requests ask nothing of us.
}
