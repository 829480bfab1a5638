#pragma once

#include <QStringList>

// Orders device paths the way port numbers count them: USB adapters (ttyUSB,
// ttyACM) first, then the others, each group in natural order (ttyS2 before ttyS10).
QStringList OrderSerialPorts(QStringList devicePaths);

// Natural order of two texts: runs of digits compare by their value.
bool NaturallyBefore(const QString &a, const QString &b);
