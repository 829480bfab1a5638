#include "device/NumberConversion.h"

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Magnitudes beyond this cannot come back into range, so accumulation stops growing
// here; it keeps the arithmetic exact however many digits the text has.
constexpr std::int64_t MagnitudeCap = std::int64_t(1) << 40;

}  // namespace

// Syntax: [blanks] [+|-] digits [. [digits]] [blanks], or [blanks] [+|-] . digits
// [blanks]: at least one digit on either side of the point, so "2." and ".5" are
// numbers while ".", "+" and "-" are not. Blanks are spaces and tabs. The fraction is
// compared with one half digit by digit, so rounding is exact for any length.
std::optional<std::int32_t> ConvertToInt32(std::string_view text)
{
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && IsBlank(text[begin]))
        ++begin;
    while (end > begin && IsBlank(text[end - 1]))
        --end;

    std::size_t pos = begin;
    bool negative = false;
    if (pos < end && (text[pos] == '+' || text[pos] == '-')) {
        negative = text[pos] == '-';
        ++pos;
    }

    std::int64_t magnitude = 0;
    std::size_t digits = 0;
    for (; pos < end && IsDigit(text[pos]); ++pos, ++digits) {
        if (magnitude < MagnitudeCap)
            magnitude = magnitude * 10 + (text[pos] - '0');
    }

    // Fraction against one half: its first digit decides unless it is a 5, in which
    // case any later non-zero digit makes it more than a half.
    enum class Fraction { Zero, BelowHalf, Half, AboveHalf } fraction = Fraction::Zero;
    if (pos < end && text[pos] == '.') {
        ++pos;
        bool first = true;
        for (; pos < end && IsDigit(text[pos]); ++pos, ++digits) {
            const char d = text[pos];
            if (first) {
                fraction = d == '0'   ? Fraction::Zero
                           : d < '5'  ? Fraction::BelowHalf
                           : d == '5' ? Fraction::Half
                                      : Fraction::AboveHalf;
                first = false;
            } else if (d != '0') {
                if (fraction == Fraction::Zero)
                    fraction = Fraction::BelowHalf;
                else if (fraction == Fraction::Half)
                    fraction = Fraction::AboveHalf;
            }
        }
    }
    if (digits == 0 || pos != end)
        return std::nullopt;

    const bool roundUp
        = fraction == Fraction::AboveHalf || (fraction == Fraction::Half && magnitude % 2 == 1);
    if (roundUp)
        ++magnitude;

    const std::int64_t value = negative ? -magnitude : magnitude;
    if (value < INT32_MIN || value > INT32_MAX)
        return std::nullopt;
    return std::int32_t(value);
}
