#pragma once

#include <string>

// What the guest and the host's end of each emulated line say to each other. The
// host plays the far end: it answers a greeting, judges a block of byte values the
// guest sent and sends the same block back, and sends a few bytes on request.
namespace FarEnd {

// Sent by the guest until the host answers: QEMU drops bytes for a pty end
// until it has noticed that the host holds it.
inline const std::string Hello = "@HELLO\n";
inline const std::string HelloReply = "@OK\n";

// "@T <id>\n" followed by AllByteValues(); the host answers Verdict(id, exact)
// followed by AllByteValues().
inline const std::string BlockTag = "@T ";
inline const std::string VerdictTag = "@R ";

// Asks for KeepReply, bytes the guest holds across a hang-up.
inline const std::string KeepRequest = "@K\n";
inline const std::string KeepReply = "taken before the card went\n";

// The guest's last words on the line; the host answers once it has nothing more
// to wait for (the pulled card is gone from the machine), so QEMU is not stopped
// before it has reported that.
inline const std::string Farewell = "@BYE\n";

// Written to the guest's console: asks the host to pull the PCI card `id`.
inline const std::string UnplugRequest = "@@UNPLUG ";

inline std::string AllByteValues()
{
    std::string values;
    for (int value = 0; value < 256; ++value)
        values.push_back(char(value));
    return values;
}

inline std::string Verdict(const std::string &id, bool exact)
{
    return VerdictTag + id + (exact ? " EXACT\n" : " WRONG\n");
}

}  // namespace FarEnd
