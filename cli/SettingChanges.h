#pragma once

#include "cli/CliOptions.h"
#include "device/BoardSettings.h"

#include <QDateTime>

// The board's settings with what `apply` names changed; the rest stays as read.
// A value named is known whatever the board answered; a date or time named no
// longer runs on from the moment it was read.
BoardSettings WithChanges(BoardSettings board, const ApplyChanges &changes);

// Date and time fields from a clock reading, two digits each (year within the century).
void SetClockFields(BoardSettings &settings, const QDateTime &at);

// The date and time from this computer's clock, running on from now.
void SetClockNow(BoardSettings &settings);
