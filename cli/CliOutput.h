#pragma once

#include "serial/SerialCodes.h"

#include <QString>

#include <string_view>

// What a script can rely on: 0 on success, 1 when the line or the board failed,
// 2 for a usage error; every failure is one line on standard error.
namespace ExitCode {
inline constexpr int Ok = 0;
inline constexpr int LineFailed = 1;
inline constexpr int Usage = 2;
}  // namespace ExitCode

// Prints "vantrelo-cli: <message>" on standard error and returns `exitCode`.
int Fail(int exitCode, const QString &message);

// The same line for a notice that does not change the exit status.
void Warn(const QString &message);

// Writes the bytes to standard output exactly and flushes them; false when
// standard output takes no more.
bool WriteOut(std::string_view bytes);

// Why an open line ended, from its fault: "the line hung up", or "the line failed
// (the server sent a malformed option)".
QString LineEndText(SerialCode fault);
