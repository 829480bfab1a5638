#pragma once

#include <functional>
#include <string>
#include <string_view>

// The telnet framing of a network serial line: data bytes interleaved with option
// negotiation. 0xFF is sent doubled; in the network's plain text mode (no BINARY
// option in force in that direction) a CR is followed by NUL unless LF follows.
namespace Telnet {
inline constexpr unsigned char Se = 240;
inline constexpr unsigned char Sb = 250;
inline constexpr unsigned char Will = 251;
inline constexpr unsigned char Wont = 252;
inline constexpr unsigned char Do = 253;
inline constexpr unsigned char Dont = 254;
inline constexpr unsigned char Iac = 255;

inline constexpr unsigned char Binary = 0;
inline constexpr unsigned char Echo = 1;
inline constexpr unsigned char SuppressGoAhead = 3;
inline constexpr unsigned char ComPortOption = 44;
}  // namespace Telnet

// One negotiation (verb Will, Wont, Do or Dont) or subnegotiation (verb Sb, with
// the bytes between the option and IAC SE, unescaped).
struct TelnetCommand {
    unsigned char verb = 0;
    unsigned char option = 0;
    std::string payload;
};

// Takes the stream apart in any pieces: a sequence split between two reads is
// finished by the next. A subnegotiation longer than any the line's options use is
// a broken or hostile sender's: the decoder then stops (Malformed), rather than
// gather it without end.
class TelnetDecoder {
public:
    using CommandHandler = std::function<void(const TelnetCommand &)>;
    static constexpr size_t MaxSubnegotiation = 512;

    // Appends the data bytes of `raw` to `data` and hands every command to
    // `onCommand` at its place in the stream, so that a command changing the mode
    // (BINARY) applies to the bytes after it.
    void Decode(std::string_view raw, std::string &data, const CommandHandler &onCommand);

    // Whether the other side sends in binary: then CR NUL is two data bytes.
    void SetBinary(bool binary) { m_binary = binary; }
    void Reset();

    // True once a subnegotiation ran past MaxSubnegotiation: nothing after it is
    // decoded, until Reset.
    bool Malformed() const { return m_state == State::Malformed; }

private:
    enum class State { Data, AfterCr, AfterIac, AfterVerb, SubOption, Sub, SubAfterIac, Malformed };
    void AddToSub(char ch);
    State m_state = State::Data;
    bool m_binary = false;
    TelnetCommand m_command;
};

// The data bytes as they go on the wire: 0xFF doubled, and in plain text mode
// (`binary` false) a NUL after every CR not followed by LF.
std::string TelnetEncode(std::string_view data, bool binary);
// The same into `wire` (replacing its text), whose storage is kept for the next.
void TelnetEncodeInto(std::string_view data, bool binary, std::string &wire);

// How many wire bytes the data byte at `data[i]` becomes (1 or 2).
size_t TelnetEncodedSize(std::string_view data, size_t i, bool binary);

// A subnegotiation as it goes on the wire: IAC SB option payload IAC SE, with the
// payload's 0xFF doubled.
std::string TelnetSubnegotiation(unsigned char option, std::string_view payload);
