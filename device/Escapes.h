#pragma once

#include <optional>
#include <string>
#include <string_view>

// Decodes the escapes of a text to send: \r, \n, \t, \\ and \xHH (two hex digits);
// every other byte stands for itself. A malformed escape gives nullopt and says
// which in *error.
std::optional<std::string> DecodeEscapes(std::string_view text, std::string *error = nullptr);
