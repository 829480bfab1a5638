#pragma once

#include "settings/SettingsRecords.h"

#include <QByteArray>
#include <QFile>
#include <QString>

// "Setting.ini" in a working directory, and the bytes of its records.
namespace SettingsFileBytes {

inline QString settingsPath(const QString &workingDirectory)
{
    return workingDirectory + QStringLiteral("/Setting.ini");
}

// The whole file, or nothing when it cannot be read.
inline QByteArray settingsBytes(const QString &workingDirectory)
{
    QFile file(settingsPath(workingDirectory));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Record n, counted from 1.
inline QByteArray record(const QByteArray &file, int n)
{
    return file.mid((n - 1) * SettingsRecords::RecordSize, SettingsRecords::RecordSize);
}

inline QByteArray text(const QByteArray &value)
{
    return *SettingsRecords::EncodeText(value);
}

// Records 2 to 6 of a well-formed file: "2400", "Odd", "7", "2" and factor 5.
inline QByteArray wellFormedTail()
{
    return text("2400") + text("Odd") + text("7") + text("2") + SettingsRecords::EncodeInt32(5);
}

}  // namespace SettingsFileBytes
