#include "settings/SettingsFile.h"

#include "serial/Latin1.h"
#include "settings/SettingsRecords.h"

#include <QFile>

#include <cmath>

using namespace SettingsRecords;

namespace {

// Record n (from 1) as far as the bytes hold it.
QByteArray Record(const QByteArray &bytes, int record)
{
    return bytes.mid(qsizetype(record - 1) * RecordSize, RecordSize);
}

// Puts a whole record at its place, zero-filling any gap before it.
void PutRecord(QByteArray &bytes, int record, const QByteArray &value)
{
    const qsizetype at = qsizetype(record - 1) * RecordSize;
    if (bytes.size() < at + value.size())
        bytes.resize(at + value.size(), '\0');
    bytes.replace(at, value.size(), value);
}

// A record's value as a field takes it: a text as it stands, a number as its
// decimal text (9600 gives "9600"); nothing for other records or a number that
// has no decimal form.
std::optional<QString> RecordAsFieldText(const QByteArray &record)
{
    if (const auto text = DecodeText(record))
        return Latin1Text(std::string_view(text->constData(), size_t(text->size())));
    if (const auto number = DecodeNumber(record); number && std::isfinite(*number))
        return QString::number(*number, 'g', 15);
    return std::nullopt;
}

StoredSettings DecodeStoredSettings(const QByteArray &bytes)
{
    StoredSettings stored;
    if (const auto number = DecodeNumber(Record(bytes, 1)))
        stored.port = PortNumberFromDouble(*number);
    for (int i = 0; i < LineRecordCount; ++i)
        stored.line[size_t(i)] = RecordAsFieldText(Record(bytes, 2 + i));
    stored.factor = DecodeInt32(Record(bytes, 6));
    return stored;
}

} // namespace

StoredSettings ReadSettingsFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return StoredSettings{};
    return DecodeStoredSettings(file.read(qint64(RecordCount) * RecordSize));
}

std::optional<StoredSettings> ReadSettingsFileIfPresent(const QString &path)
{
    QFile file(path);
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return DecodeStoredSettings(file.read(qint64(RecordCount) * RecordSize));
}

bool WriteSettingsFile(const QString &path, const SettingsToSave &values, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    QByteArray bytes = file.readAll();
    PutRecord(bytes, 1, EncodeNumber(values.port));
    for (int i = 0; i < LineRecordCount; ++i) {
        if (const auto record = EncodeText(values.line[size_t(i)].toLatin1()))
            PutRecord(bytes, 2 + i, *record);
    }
    PutRecord(bytes, 6, EncodeInt32(values.factor));
    const bool written = file.seek(0) && file.write(bytes) == bytes.size() && file.flush();
    if (!written && error)
        *error = file.errorString();
    return written;
}
