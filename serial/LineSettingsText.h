#pragma once

#include <QString>

// The line-settings text the four line fields compose: baud + "," + first character
// of the handshaking text (nothing when it is empty) + "," + format + "," + stop bits.
// No text is checked, trimmed or case-changed.
QString LineSettingsString(const QString &baud, const QString &handshaking, const QString &format,
                           const QString &stopBits);

// " Setting " + port text + "  : " + line-settings text.
QString LineSettingsStatusText(const QString &portText, const QString &lineSettings);

// 1 to 4 for exactly "Comm1" to "Comm4" (whole text, same case, no blanks); 0 otherwise.
int PortNumberForText(const QString &portText);

// "Comm1" to "Comm4" for 1 to 4; an empty string for any other number.
QString PortTextForNumber(int port);
