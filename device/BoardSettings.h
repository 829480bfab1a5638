#pragma once

#include <QString>

#include <chrono>
#include <cstdint>
#include <optional>

// The values of the board's settings, one per control of the Setting tab.
enum class SettingField {
    LampBeep,
    ModalityBeep,
    CrashBeep,
    Explorer,
    AlarmHours,
    AlarmMinutes,
    AlarmOn,
    Day,
    Month,
    Year,
    Hours,
    Minutes,
    Seconds,
};
inline constexpr int SettingFieldCount = 13;

// The board's settings as the Setting tab shows them: four flags, the alarm and
// its enable, date and time. The texts are what the fields hold, unchecked, so
// that a read-back and an Apply carry exactly what the operator sees.
struct BoardSettings {
    using Instant = std::chrono::steady_clock::time_point;

    bool lampBeep = false;  // address 0050
    bool modalityBeep = false;  // address 0051
    bool crashBeep = false;  // address 0052
    bool explorer = false;  // address 0053
    QString alarmHours;  // address 0100
    QString alarmMinutes;  // address 0101
    bool alarmOn = false;  // address 0102
    QString day;
    QString month;
    QString year;
    QString hours;
    QString minutes;
    QString seconds;

    // Values the board gave no usable answer for, one bit per SettingField. Such a
    // value is empty (or not ticked), is shown as unknown and is never sent.
    std::uint16_t unknown = 0;

    // The moment the date and the time held a running clock (the board's, as read
    // back, or this computer's): Apply writes them advanced by the time since, so
    // that it does not set the board's clock back. Empty once the operator typed
    // them.
    std::optional<Instant> dateAt;
    std::optional<Instant> timeAt;

    bool IsUnknown(SettingField field) const { return unknown & Bit(field); }
    void SetUnknown(SettingField field, bool isUnknown)
    {
        unknown = std::uint16_t(isUnknown ? unknown | Bit(field) : unknown & ~Bit(field));
    }
    bool AnyUnknown() const { return unknown != 0; }
    static std::uint16_t Bit(SettingField field) { return std::uint16_t(1u << int(field)); }

    friend bool operator==(const BoardSettings &, const BoardSettings &) = default;
};
