/*
 * Converts single values to and from fixed-size records, byte by byte, so the result does not
 * depend on the machine's byte order. The encoders start from a zero-filled record and write a
 * value at its front, after a type code for numbers and texts. The decoders check type and length
 * before they read, since ByteAt needs an index inside the record.
 */
#include "settings/SettingsRecords.h"

#include <bit>
#include <cmath>

namespace SettingsRecords {
namespace {

constexpr int TypeCodeSize = 2;
constexpr int CountSize = 2;
constexpr int DoubleSize = 8;
constexpr int Int32Size = 4;

// Byte i of a record as an unsigned value (QByteArray holds plain chars).
std::uint64_t ByteAt(const QByteArray &record, int i)
{
    return static_cast<unsigned char>(record.at(i));
}

// Little-endian unsigned value of `size` bytes from `offset`; the caller checks that
// the bytes are present.
std::uint64_t ReadLittleEndian(const QByteArray &record, int offset, int size)
{
    // Starts at the highest byte, and each shift makes room for the next lower one: bytes 2C 01
    // give 0x01, then 0x012C, which is 300.
    std::uint64_t value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = (value << 8) | ByteAt(record, offset + i);
    return value;
}

void WriteLittleEndian(QByteArray &record, int offset, std::uint64_t value, int size)
{
    for (int i = 0; i < size; ++i)
        record[offset + i] = char(static_cast<unsigned char>((value >> (8 * i)) & 0xFF));
}

QByteArray EmptyRecord()
{
    return QByteArray(RecordSize, '\0');
}

std::optional<std::uint16_t> TypeCode(const QByteArray &record)
{
    if (record.size() < TypeCodeSize)
        return std::nullopt;
    return std::uint16_t(ReadLittleEndian(record, 0, TypeCodeSize));
}

}  // namespace

QByteArray EncodeNumber(double value)
{
    QByteArray record = EmptyRecord();
    WriteLittleEndian(record, 0, TypeNumber, TypeCodeSize);
    // 1.0 becomes 05 00, then 00 00 00 00 00 00 F0 3F, then 118 zero bytes.
    WriteLittleEndian(record, TypeCodeSize, std::bit_cast<std::uint64_t>(value), DoubleSize);
    return record;
}

std::optional<QByteArray> EncodeText(const QByteArray &text)
{
    if (text.size() > MaxTextLength)
        return std::nullopt;
    QByteArray record = EmptyRecord();
    WriteLittleEndian(record, 0, TypeText, TypeCodeSize);
    WriteLittleEndian(record, TypeCodeSize, std::uint64_t(text.size()), CountSize);
    // Replaces as many bytes as it inserts, so the record keeps its 128 bytes: "9600" becomes 08
    // 00 04 00 39 36 30 30 and zeros.
    record.replace(TypeCodeSize + CountSize, text.size(), text);
    return record;
}

QByteArray EncodeInt32(std::int32_t value)
{
    QByteArray record = EmptyRecord();
    WriteLittleEndian(record, 0, std::uint32_t(value), Int32Size);
    return record;
}

std::optional<double> DecodeNumber(const QByteArray &record)
{
    // A record too short for a type code gives an empty optional, which equals no type and so is
    // rejected here as well.
    if (TypeCode(record) != TypeNumber || record.size() < TypeCodeSize + DoubleSize)
        return std::nullopt;
    return std::bit_cast<double>(ReadLittleEndian(record, TypeCodeSize, DoubleSize));
}

std::optional<QByteArray> DecodeText(const QByteArray &record)
{
    constexpr int textStart = TypeCodeSize + CountSize;
    if (TypeCode(record) != TypeText || record.size() < textStart)
        return std::nullopt;
    const int count = int(ReadLittleEndian(record, TypeCodeSize, CountSize));
    // A count of 10 in a 9-byte record fails, as 4 + 10 > 9; without this check mid() would return
    // the cut text as if it were whole.
    if (count > MaxTextLength || textStart + count > record.size())
        return std::nullopt;
    return record.mid(textStart, count);
}

std::optional<std::int32_t> DecodeInt32(const QByteArray &record)
{
    // With no type code to check, any four bytes decode: FE FF FF FF gives -2.
    if (record.size() < Int32Size)
        return std::nullopt;
    const auto bits = std::uint32_t(ReadLittleEndian(record, 0, Int32Size));
    return std::bit_cast<std::int32_t>(bits);
}

// 3.0 gives 3 and -1.0 gives -1, while 3.5 and 40000.0 give nullopt.
std::optional<std::int16_t> PortNumberFromDouble(double value)
{
    // Range first, so that the conversion below is always defined.
    if (!std::isfinite(value) || value < INT16_MIN || value > INT16_MAX || std::trunc(value) != value)
        return std::nullopt;
    return std::int16_t(value);
}

}  // namespace SettingsRecords
