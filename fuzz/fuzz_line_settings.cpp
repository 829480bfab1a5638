// Feeds arbitrary text to the line-settings parser: nothing may crash, and a text
// that parses must give values a line can be set from.

#include "serial/LineSettings.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    if (const auto settings = ParseLineSettings(text)) {
        const bool sane
            = settings->baud > 0 && settings->dataBits >= 4 && settings->dataBits <= 8
              && (settings->stopTenths == 10 || settings->stopTenths == 15 || settings->stopTenths == 20);
        if (!sane)
            std::abort();
        (void)UartCanTake(*settings);
    }
    return 0;
}
