#pragma once

#include <QString>

// The board's settings as the Setting tab shows them: four flags, the alarm and
// its enable, date and time. The texts are what the fields hold, unchecked, so
// that a read-back and an Apply carry exactly what the operator sees.
struct BoardSettings {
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

    friend bool operator==(const BoardSettings &, const BoardSettings &) = default;
};
