/*
 * Joins the line fields' texts into the settings and status texts, and maps port names to numbers
 * and back through one table.
 */
#include "serial/LineSettingsText.h"

#include <array>

namespace {
// The place in this table plus one is the port number, so reordering it renumbers the ports.
const std::array<QString, 4> PortTexts
    = {QStringLiteral("Comm1"), QStringLiteral("Comm2"), QStringLiteral("Comm3"), QStringLiteral("Comm4")};
}  // namespace

QString LineSettingsString(const QString &baud, const QString &handshaking, const QString &format,
                           const QString &stopBits)
{
    // "None" gives "N"; an empty text gives an empty element, as in "9600,,8,1".
    const QString parity = handshaking.left(1);
    return baud + QLatin1Char(',') + parity + QLatin1Char(',') + format + QLatin1Char(',') + stopBits;
}

QString LineSettingsStatusText(const QString &portText, const QString &lineSettings)
{
    return QStringLiteral(" Setting ") + portText + QStringLiteral("  : ") + lineSettings;
}

int PortNumberForText(const QString &portText)
{
    for (std::size_t i = 0; i < PortTexts.size(); ++i) {
        if (portText == PortTexts[i])
            return int(i) + 1;
    }
    return 0;
}

QString PortTextForNumber(int port)
{
    // Tested before the cast below, where port 0 would become a huge index.
    if (port < 1 || port > int(PortTexts.size()))
        return {};
    return PortTexts[std::size_t(port - 1)];
}
