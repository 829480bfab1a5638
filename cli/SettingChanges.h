#pragma once

#include "cli/CliOptions.h"
#include "device/BoardSettings.h"

#include <QDateTime>

// The board's settings with what `apply` names changed; the rest stays as read.
BoardSettings WithChanges(BoardSettings board, const ApplyChanges &changes);

// Date and time fields from a clock reading, two digits each (year within the century).
void SetClockFields(BoardSettings &settings, const QDateTime &at);
