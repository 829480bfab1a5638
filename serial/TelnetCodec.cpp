/*
 * Splits a received telnet stream into line data and commands, and escapes data for sending. The
 * decoder is a state machine fed one byte at a time; its state and half-built command live in the
 * object, so a sequence may be cut anywhere between reads. The encoder keeps no state: one
 * function decides whether a byte takes one or two wire bytes, and the others build on it.
 */
#include "serial/TelnetCodec.h"

namespace {

constexpr char Cr = '\r';
constexpr char Lf = '\n';
constexpr char Nul = '\0';

bool IsNegotiationVerb(unsigned char c)
{
    // Relies on the four verbs being consecutive, 251 to 254; Sb, at 250, falls just outside and
    // is tested separately.
    return c >= Telnet::Will && c <= Telnet::Dont;
}

}  // namespace

void TelnetDecoder::Reset()
{
    m_state = State::Data;
    // Plain text mode comes back too, so a binary mode still in force must be set again.
    m_binary = false;
    m_command = {};
}

void TelnetDecoder::AddToSub(char ch)
{
    // Tested before the append: 512 payload bytes fit, and the 513th drops the command and stops
    // decoding.
    if (m_command.payload.size() >= MaxSubnegotiation) {
        m_command = {};
        m_state = State::Malformed;
        return;
    }
    m_command.payload.push_back(ch);
}

void TelnetDecoder::Decode(std::string_view raw, std::string &data, const CommandHandler &onCommand)
{
    for (const char ch : raw) {
        // Tested for each byte, since AddToSub can stop the decoder partway through a piece.
        if (m_state == State::Malformed)
            return;
        const auto c = static_cast<unsigned char>(ch);
        switch (m_state) {
            case State::AfterCr:
                m_state = State::Data;
                if (ch == Nul)
                    break;  // the NUL that only follows a CR on the wire
                // Anything but NUL is handled as ordinary input, so an IAC right after a CR still
                // starts a command.
                [[fallthrough]];
            case State::Data:
                if (c == Telnet::Iac) {
                    m_state = State::AfterIac;
                } else {
                    data.push_back(ch);
                    if (ch == Cr && !m_binary)
                        m_state = State::AfterCr;
                }
                break;
            case State::AfterIac:
                if (c == Telnet::Iac) {
                    data.push_back(ch);
                    m_state = State::Data;
                } else if (IsNegotiationVerb(c) || c == Telnet::Sb) {
                    m_command = TelnetCommand{c, 0, {}};
                    m_state = c == Telnet::Sb ? State::SubOption : State::AfterVerb;
                } else {
                    m_state = State::Data;  // NOP, GA and the like carry nothing for the line
                }
                break;
            case State::AfterVerb:
                m_command.option = c;
                m_state = State::Data;
                // The handler sees the member itself, which the next command overwrites, so it
                // must copy what it keeps.
                onCommand(m_command);
                break;
            case State::SubOption:
                m_command.option = c;
                m_state = State::Sub;
                break;
            case State::Sub:
                if (c == Telnet::Iac)
                    m_state = State::SubAfterIac;
                else
                    AddToSub(ch);
                break;
            case State::SubAfterIac:
                if (c == Telnet::Iac) {
                    m_state = State::Sub;
                    AddToSub(ch);
                } else {
                    // IAC SE ends it; any other command inside is a broken sender's,
                    // and ending there keeps the data that follows.
                    m_state = State::Data;
                    onCommand(m_command);
                }
                break;
            case State::Malformed: return;
        }
    }
}

size_t TelnetEncodedSize(std::string_view data, size_t i, bool binary)
{
    const char ch = data[i];
    if (static_cast<unsigned char>(ch) == Telnet::Iac)
        return 2;
    // A CR that ends the data counts as not followed by LF, so a CR LF pair goes out without a NUL
    // only when both are in the same call.
    if (ch == Cr && !binary && !(i + 1 < data.size() && data[i + 1] == Lf))
        return 2;
    return 1;
}

void TelnetEncodeInto(std::string_view data, bool binary, std::string &wire)
{
    wire.clear();
    wire.reserve(data.size() + data.size() / 8);
    for (size_t i = 0; i < data.size(); ++i) {
        wire.push_back(data[i]);
        if (TelnetEncodedSize(data, i, binary) == 2)
            wire.push_back(data[i] == Cr ? Nul : data[i]);
    }
}

std::string TelnetEncode(std::string_view data, bool binary)
{
    std::string wire;
    TelnetEncodeInto(data, binary, wire);
    return wire;
}

std::string TelnetSubnegotiation(unsigned char option, std::string_view payload)
{
    std::string wire{char(Telnet::Iac), char(Telnet::Sb), char(option)};
    // Binary mode leaves a CR in the payload alone, matching the decoder, which strips no NUL
    // inside a subnegotiation.
    wire += TelnetEncode(payload, true);
    wire += {char(Telnet::Iac), char(Telnet::Se)};
    return wire;
}
