#pragma once

#include "device/BoardSettings.h"
#include "device/SettingFields.h"

#include <QString>

#include <chrono>
#include <vector>

// The date and time as a running clock shows them at `at`: each of the two that
// carries its moment (dateAt, timeAt) is advanced by the time since, to the
// nearest second; the date moves on only where the time passes midnight. Fields
// that are not a valid date or time of day, and fields without a moment, stay as
// they are. The moments become `at`.
BoardSettings AdvancedClock(const BoardSettings &settings, BoardSettings::Instant at);

// A setting the board did not keep after an Apply: what it holds instead, or no
// answer at all.
struct KeptDifference {
    SettingGroup group;
    bool answered = true;
    QString kept;  // GroupText of what the board holds, when it answered

    friend bool operator==(const KeptDifference &, const KeptDifference &) = default;
};

// Compares what an Apply wrote (its time as of its own timeAt) with what the
// board answered afterwards (its time as of the kept timeAt). The number fields
// compare as the frames carried them ("7" as "07"); the clock may have run on by
// the time between the two moments, give or take `slack`.
std::vector<KeptDifference> CompareKept(const BoardSettings &written, const BoardSettings &kept,
                                        std::chrono::seconds slack);

// "the board kept 01/01/26 for the date; no answer from the board for the time".
QString KeptReason(const std::vector<KeptDifference> &differences);
