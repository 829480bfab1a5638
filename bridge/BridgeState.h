#pragma once

#include "device/BoardSettings.h"

#include <QByteArray>
#include <QString>

// The retained state a bridge publishes on …/state, one JSON object:
// {"lampBeep":…,"modalityBeep":…,"crashBeep":…,"explorer":…,
//  "alarm":{"hours":…,"minutes":…,"on":…},"date":"DD/MM/YY","time":"HH:MM:SS",
//  "speed":…,"line":"connected"|"lost"|"closed"}.
// A value the board gave no usable answer for is null, and so is every value
// before the first read-back (`settings` null); a number the board gave in a form
// that is no number is null as well, never a guess. "speed" is the speed the
// next motion takes.
QByteArray StateJson(const BoardSettings *settings, const QString &line, int speed);
