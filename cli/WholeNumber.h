#pragma once

#include <optional>
#include <string>

// The value of a text of decimal digits alone (no sign, no blanks), at most 18 of
// them so that it fits; nullopt for anything else. Callers check the range.
std::optional<long long> WholeNumber(const std::string &text);
