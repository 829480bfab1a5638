/*
 * Derives the node from a device path and the topic prefix from the node. TopicsFor inserts the
 * node as it stands, so it should already be a result of TopicLevel.
 */
#include "bridge/BridgeTopics.h"

QString TopicLevel(const QString &name)
{
    QString level;
    bool gap = false;
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        const bool kept = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9')
                          || u == '-' || u == '_';
        if (!kept) {
            gap = true;
            continue;
        }
        // The '_' for a gap is written only when the next kept character arrives, so a run gives
        // one and leading or trailing runs give none.
        if (gap && !level.isEmpty())
            level += QLatin1Char('_');
        gap = false;
        level += c.toLower();
    }
    // '_' is itself a kept character, so a name such as "_a_" still needs trimming at both ends.
    while (level.startsWith(QLatin1Char('_')))
        level.remove(0, 1);
    while (level.endsWith(QLatin1Char('_')))
        level.chop(1);
    return level.isEmpty() ? QStringLiteral("board") : level;
}

QString NodeFromDevice(const QString &device)
{
    const qsizetype scheme = device.indexOf(QStringLiteral("://"));
    if (scheme >= 0)
        return TopicLevel(device.mid(scheme + 3));
    return TopicLevel(device.section(QLatin1Char('/'), -1));
}

BridgeTopics TopicsFor(const QString &node)
{
    return {QStringLiteral("vantrelo/") + node + QLatin1Char('/')};
}
