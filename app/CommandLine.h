#pragma once

#include <optional>

// The console's own arguments: --help and --version answer on the terminal without
// opening a window; anything else the toolkit has not taken is a usage error.

// Answers --help (-h) and --version before the toolkit starts, so that they work
// without a display. Returns the exit status when the program should end now.
std::optional<int> AnswerInfoArguments(int argc, char *argv[]);

// After the toolkit has taken its own options (-platform, -style, ...) out of argv:
// any argument left is a usage error, told on standard error. Returns the exit
// status when the program should end now.
std::optional<int> RefuseLeftoverArguments(int argc, char *argv[]);
