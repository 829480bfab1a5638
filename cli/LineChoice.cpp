/*
 * Settles which line to open and how to pace it by layering: the built-in defaults, then the
 * stored settings, then the command's options, where a later layer overwrites an earlier one. With
 * port 3 stored and --port 2 given, the result is Comm2.
 */
#include "cli/LineChoice.h"

#include "serial/Latin1.h"
#include "serial/LineSettingsText.h"

#include <array>

LineChoice ChooseLine(const LineOptions &options, const std::optional<StoredSettings> &stored)
{
    LineChoice choice;
    if (stored) {
        if (stored->port)
            choice.port = *stored->port;
        const std::array<QString, LineRecordCount> fresh{QStringLiteral("1200"), QStringLiteral("None"),
                                                         QStringLiteral("8"), QStringLiteral("1")};
        std::array<QString, LineRecordCount> texts;
        // A record missing from the file falls back alone: a stored baud of 9600 with nothing else
        // still gets None, 8 and 1.
        for (size_t i = 0; i < texts.size(); ++i)
            texts[i] = stored->line[i].value_or(fresh[i]);
        choice.settings = Latin1Bytes(LineSettingsString(texts[BaudRecord], texts[HandshakingRecord],
                                                         texts[FormatRecord], texts[StopBitsRecord]));
        const std::int32_t factor = stored->factor.value_or(0);
        choice.factor = factor == 0 ? 1 : factor;
    }
    if (options.port)
        choice.port = *options.port;
    if (options.device)
        choice.device = *options.device;
    if (options.settings)
        choice.settings = *options.settings;
    if (options.factor)
        choice.factor = *options.factor;
    return choice;
}

QString LineName(const LineChoice &choice)
{
    // The device is tested first because choice.port keeps a number even when a path was given.
    if (!choice.device.empty())
        return QString::fromLocal8Bit(choice.device.c_str());
    return QStringLiteral("Comm%1").arg(choice.port);
}
