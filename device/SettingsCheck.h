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
// digits in the field's range: what the board takes. Other texts are marked with
// the rule but still sent, as long as they keep the frame whole.
bool FieldTextFits(NumberField field, const QString &text);

// Why the text cannot go into a frame: empty or more than two characters once
// the blanks around it are gone, or a character outside printable ASCII, any of
// which would shift the board's eight-character framing. Empty when it can.
QString FrameBreak(NumberField field, const QString &text);

// The text the frame carries for a fitting field: trimmed, a single digit with a
// leading zero ("7" gives "07").
QString FieldFrameText(const QString &text);

// The first field, in frame order, whose text cannot go into a frame, skipping
// fields that are unknown; nullopt when every one can.
std::optional<NumberField> FirstFrameBreak(const BoardSettings &settings);

// The setting field a number field is, and back (nullopt for the flags).
SettingField SettingFieldOf(NumberField field);
std::optional<NumberField> NumberFieldOf(SettingField field);

// The field's text within a settings value.
const QString &FieldText(const BoardSettings &settings, NumberField field);
