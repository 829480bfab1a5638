#pragma once

#include <QString>

#include <functional>

// The eight-character command frames the console composes for the board. Built
// whole here, written by the callers with one assignment, no terminator added.
namespace Frames {
inline constexpr const char *Connect = "X0000000";
inline constexpr const char *DrivingTab = "M6000000";
inline constexpr const char *ApplyEnd = "E0001AA0";
inline constexpr const char *DateQuery = "d0000000";
inline constexpr const char *TimeQuery = "t0000000";
inline constexpr const char *ReadBackEnd = "C0071000";
}  // namespace Frames

// Setting addresses of the board.
namespace SettingAddress {
inline constexpr const char *LampBeep = "0050";  // Check2
inline constexpr const char *ModalityBeep = "0051";  // Check3
inline constexpr const char *CrashBeep = "0052";  // Check4
inline constexpr const char *Explorer = "0053";  // Check1
inline constexpr const char *AlarmLeft = "0100";  // Text12
inline constexpr const char *AlarmRight = "0101";  // Text13
inline constexpr const char *AlarmOn = "0102";  // Check5
}  // namespace SettingAddress

// Told after each frame of a sequence has gone out, and its pause, where it has
// one, has run.
using FrameSent = std::function<void()>;

// letter + decimal speed + "000000": MotionFrame('F', 5) == "F5000000".
QString MotionFrame(char letter, int speed);

// "E" + address + "010" when ticked, "000" when not.
QString SettingWriteFrame(const char *address, bool ticked);

// "C" + address + "000".
QString SettingQueryFrame(const char *address);

// "W" + trimmed left + trimmed right + "00" + "1"/"0".
QString AlarmFrame(const QString &left, const QString &right, bool on);

// "D" + trimmed first + second + third + "0".
QString DateFrame(const QString &first, const QString &second, const QString &third);

// "T" + trimmed first + second + third + "0".
QString TimeFrame(const QString &first, const QString &second, const QString &third);

// The text with leading and trailing space characters (only ' ') removed.
QString TrimSpaces(const QString &text);
