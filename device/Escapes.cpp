/*
 * Turns escaped text into raw bytes in one left-to-right pass, with HexValue reading the digits of
 * \xHH. The first malformed escape ends the pass, and the bytes decoded so far are dropped.
 */
#include "device/Escapes.h"

namespace {

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

}  // namespace

std::optional<std::string> DecodeEscapes(std::string_view text, std::string *error)
{
    std::string bytes;
    bytes.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            bytes += text[i];
            continue;
        }
        const auto fail = [&](std::string_view escape) -> std::optional<std::string> {
            if (error)
                *error = "bad escape \"" + std::string(escape)
                         + "\" in the text (use \\r, \\n, \\t, \\\\ or \\xHH)";
            return std::nullopt;
        };
        if (i + 1 == text.size())
            return fail("\\");
        const char kind = text[++i];
        switch (kind) {
            case 'r': bytes += '\r'; break;
            case 'n': bytes += '\n'; break;
            case 't': bytes += '\t'; break;
            case '\\': bytes += '\\'; break;
            case 'x': {
                // i stands on the 'x' here; a digit past the end counts as -1, like a non-hex one.
                const int high = i + 1 < text.size() ? HexValue(text[i + 1]) : -1;
                const int low = i + 2 < text.size() ? HexValue(text[i + 2]) : -1;
                // Quotes from the backslash, cut at the end of the text: a final \x4 is reported
                // as those three characters.
                if (high < 0 || low < 0)
                    return fail(text.substr(i - 1, std::min<size_t>(4, text.size() - (i - 1))));
                // \x41 gives 4 * 16 + 1 = 65, an 'A'.
                bytes += char(high * 16 + low);
                i += 2;
                break;
            }
            default: return fail(text.substr(i - 1, 2));
        }
    }
    return bytes;
}
