// Feeds arbitrary bytes to the settings file's record decoders: nothing may crash
// or read out of bounds, and whatever decodes must encode back to the same value.

#include "settings/SettingsRecords.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace SettingsRecords;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray record(reinterpret_cast<const char *>(data), qsizetype(size));
    if (const auto text = DecodeText(record)) {
        const auto again = EncodeText(*text);
        if (!again || DecodeText(*again) != text)
            std::abort();
    }
    if (const auto number = DecodeNumber(record)) {
        if (!std::isnan(*number) && DecodeNumber(EncodeNumber(*number)) != number)
            std::abort();
        (void)PortNumberFromDouble(*number);
    }
    if (const auto value = DecodeInt32(record)) {
        if (DecodeInt32(EncodeInt32(*value)) != value)
            std::abort();
    }
    return 0;
}
