/*
 * Joins a letter, the fields and fixed padding into command frames. Field widths are not checked,
 * so a frame has eight characters only when the caller's fields fit.
 */
#include "device/Frames.h"

// Only a speed of 0 to 9 keeps the frame at eight characters; 10 would make nine.
QString MotionFrame(char letter, int speed)
{
    return QString(QLatin1Char(letter)) + QString::number(speed) + QStringLiteral("000000");
}

QString SettingWriteFrame(const char *address, bool ticked)
{
    return QStringLiteral("E") + QLatin1String(address)
           + (ticked ? QStringLiteral("010") : QStringLiteral("000"));
}

QString SettingQueryFrame(const char *address)
{
    return QStringLiteral("C") + QLatin1String(address) + QStringLiteral("000");
}

// Two-digit fields fill the frame: "07", " 30" and on give "W0730001".
QString AlarmFrame(const QString &left, const QString &right, bool on)
{
    return QStringLiteral("W") + TrimSpaces(left) + TrimSpaces(right) + QStringLiteral("00")
           + (on ? QStringLiteral("1") : QStringLiteral("0"));
}

QString DateFrame(const QString &first, const QString &second, const QString &third)
{
    return QStringLiteral("D") + TrimSpaces(first) + TrimSpaces(second) + TrimSpaces(third)
           + QStringLiteral("0");
}

QString TimeFrame(const QString &first, const QString &second, const QString &third)
{
    return QStringLiteral("T") + TrimSpaces(first) + TrimSpaces(second) + TrimSpaces(third)
           + QStringLiteral("0");
}

QString TrimSpaces(const QString &text)
{
    // Only the space character: tabs and other white space are part of the value.
    qsizetype begin = 0;
    qsizetype end = text.size();
    // Stopping at end lets a text of nothing but spaces come out empty.
    while (begin < end && text.at(begin) == QLatin1Char(' '))
        ++begin;
    while (end > begin && text.at(end - 1) == QLatin1Char(' '))
        --end;
    return text.mid(begin, end - begin);
}
