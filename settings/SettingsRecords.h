#pragma once

#include <QByteArray>

#include <cstdint>
#include <optional>

// The bytes of the settings file: six records of 128 bytes, little-endian.
// Records 1 to 5 hold tagged values (type 5: IEEE double; type 8: counted text of
// at most 124 bytes); record 6 holds a signed 32-bit integer with no type code.
namespace SettingsRecords {
inline constexpr int RecordSize = 128;
inline constexpr int RecordCount = 6;
inline constexpr int MaxTextLength = RecordSize - 4;
inline constexpr std::uint16_t TypeNumber = 5;
inline constexpr std::uint16_t TypeText = 8;

// A whole record (128 bytes, zero-filled after the value).
QByteArray EncodeNumber(double value);
std::optional<QByteArray> EncodeText(const QByteArray &text);  // nullopt beyond 124 bytes
QByteArray EncodeInt32(std::int32_t value);

// Decoding a record's bytes (a record may be shorter than 128 bytes, as at the end
// of a short file). nullopt when the bytes do not hold a value of that form.
std::optional<double> DecodeNumber(const QByteArray &record);
std::optional<QByteArray> DecodeText(const QByteArray &record);
std::optional<std::int32_t> DecodeInt32(const QByteArray &record);

// A port number from a stored double: a whole number in 16-bit range; nullopt for
// NaN, infinities, fractions and out-of-range values.
std::optional<std::int16_t> PortNumberFromDouble(double value);
}  // namespace SettingsRecords
