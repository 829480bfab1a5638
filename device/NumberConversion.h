#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

// Converts a whole text to a signed 32-bit integer: blanks around the number are
// ignored; an optional sign, decimal digits and an optional fraction after "."
// are accepted; a fraction goes to the nearest whole number, an exact half to the
// even neighbour. No grouping, no locale. nullopt for empty text, text that is no
// number, or a value outside the signed 32-bit range.
std::optional<std::int32_t> ConvertToInt32(std::string_view text);
