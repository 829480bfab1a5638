#pragma once

#include "device/BoardSettings.h"

#include <QString>

#include <optional>

// The fields of the Setting tab that go into a frame as numbers, in the order the
// frames carry them.
enum class NumberField { AlarmHours, AlarmMinutes, Day, Month, Year, Hours, Minutes, Seconds };

// What a number field must hold, in words: "the alarm hours must be 00 to 23".
QString FieldRule(NumberField field);

// True when the text, without blanks (spaces) around it, is one or two decimal
// digits in the field's range; only such texts keep the board's frames eight
// characters long.
bool FieldTextFits(NumberField field, const QString &text);

// The text the frame carries for a fitting field: trimmed, a single digit with a
// leading zero ("7" gives "07").
QString FieldFrameText(const QString &text);

// The first field that does not fit, in frame order; nullopt when all fit.
std::optional<NumberField> FirstMisfit(const BoardSettings &settings);

// The field's text within a settings value.
const QString &FieldText(const BoardSettings &settings, NumberField field);
