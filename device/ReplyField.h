#pragma once

#include <QString>

// The last n characters of reply (all of it when shorter), then the first k of those.
QString ReplyField(const QString &reply, int n, int k);

// A flag field reads as ticked exactly when it equals "1".
bool ReplyFlagTicked(const QString &field);
