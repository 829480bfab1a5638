/*
 * Pins down the byte layout of the 128-byte settings records by encoding values to exact bytes and
 * decoding those bytes back. A number is type 5 and an 8-byte double, a text is type 8 with a
 * 16-bit count and its bytes, and a 32-bit integer is four bare bytes with no type code. Further
 * tables cover records a decoder must refuse, records cut right after their value, and the step
 * from a decoded double to a 16-bit port number. Each _data() function fills the table that the
 * test of the same name reads row by row.
 */
#include "settings/SettingsRecords.h"

#include <QTest>

#include <cmath>
#include <limits>

using namespace SettingsRecords;

namespace {

// A whole record: the given leading bytes, zero-filled to 128.
QByteArray Record(const char *hex)
{
    QByteArray bytes = QByteArray::fromHex(hex);
    // Record("0800010038") gives 5 bytes from the hex and 123 zeros, which makes the padding part
    // of what the encoders are checked for.
    bytes.append(RecordSize - bytes.size(), '\0');
    return bytes;
}

}  // namespace

// The bytes of the settings file's records, both ways.
class SettingsRecordsTest : public QObject {
    Q_OBJECT
private slots:
    void NumberRecords_data();
    void NumberRecords();
    void TextRecords_data();
    void TextRecords();
    void Int32Records_data();
    void Int32Records();
    void TextLengthLimit();
    void RefusedRecords_data();
    void RefusedRecords();
    void ShortRecordsHoldingTheirValue();
    void PortNumber_data();
    void PortNumber();
};

void SettingsRecordsTest::NumberRecords_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QByteArray>("record");

    // 1.0 is 3ff0000000000000 as an IEEE double; stored low byte first, it ends in f0 3f.
    QTest::newRow("port 1") << 1.0 << Record("0500000000000000f03f");
    QTest::newRow("port 2") << 2.0 << Record("05000000000000000040");
    QTest::newRow("port 7") << 7.0 << Record("05000000000000001c40");
    // The double 0.0 has no bits set, so only the type code differs from zero and the padding
    // supplies the value.
    QTest::newRow("port 0") << 0.0 << Record("0500");
    QTest::newRow("negative port") << -3.0 << Record("050000000000000008c0");
    // The record codec does not round. A port of 2.5 survives here and is refused later, by
    // PortNumberFromDouble().
    QTest::newRow("a fraction keeps its bits") << 2.5 << Record("05000000000000000440");
}

void SettingsRecordsTest::NumberRecords()
{
    QFETCH(double, value);
    QFETCH(QByteArray, record);
    QCOMPARE(EncodeNumber(value), record);
    QCOMPARE(DecodeNumber(record), std::optional<double>(value));
}

void SettingsRecordsTest::TextRecords_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("record");

    QTest::newRow("baud text") << QByteArray("1200") << Record("0800040031323030");
    QTest::newRow("handshaking text") << QByteArray("None") << Record("080004004e6f6e65");
    QTest::newRow("format text") << QByteArray("8") << Record("0800010038");
    QTest::newRow("stop-bit text") << QByteArray("1") << Record("0800010031");
    // A null and an empty QByteArray compare equal, so the decoder may return either one.
    QTest::newRow("empty text") << QByteArray() << Record("08000000");
    QTest::newRow("blanks and case kept") << QByteArray(" nOne ") << Record("08000600206e4f6e6520");
    QTest::newRow("8-bit characters kept") << QByteArray("\x80\xe8\xff") << Record("0800030080e8ff");
    // The explicit length 3 keeps the bytes after the zero, which the plain literal constructor
    // would drop. The record's count, not a terminator, must decide where a text ends.
    QTest::newRow("zero byte inside kept") << QByteArray("a\0b", 3) << Record("08000300610062");
}

void SettingsRecordsTest::TextRecords()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, record);
    QCOMPARE(EncodeText(text), std::optional<QByteArray>(record));
    QCOMPARE(DecodeText(record), std::optional<QByteArray>(text));
}

void SettingsRecordsTest::Int32Records_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<QByteArray>("record");

    QTest::newRow("factor 1") << 1 << Record("01000000");
    // Factor 0 is a record of zeros throughout, so a zero-filled record is a valid integer
    // although it is neither a number nor a text.
    QTest::newRow("factor 0") << 0 << Record("");
    // Two's complement: -3 is fffffffd, stored low byte first.
    QTest::newRow("negative factor") << -3 << Record("fdffffff");
    QTest::newRow("bytes in little-endian order") << 0x12345678 << Record("78563412");
    QTest::newRow("largest factor") << std::numeric_limits<int>::max() << Record("ffffff7f");
    QTest::newRow("smallest factor") << std::numeric_limits<int>::min() << Record("00000080");
}

void SettingsRecordsTest::Int32Records()
{
    QFETCH(int, value);
    QFETCH(QByteArray, record);
    QCOMPARE(EncodeInt32(value), record);
    QCOMPARE(DecodeInt32(record), std::optional<std::int32_t>(value));
    // A file that ends right after the value (644 bytes) holds it as well.
    QCOMPARE(DecodeInt32(record.left(4)), std::optional<std::int32_t>(value));
}

void SettingsRecordsTest::TextLengthLimit()
{
    const QByteArray longest(MaxTextLength, 'x');
    const auto record = EncodeText(longest);
    QVERIFY(record.has_value());
    QCOMPARE(record->size(), RecordSize);
    // 7c is 124, the room left in 128 bytes after two for the type and two for the count. The
    // longest text therefore fills its record with no padding.
    QCOMPARE(record->left(4), QByteArray::fromHex("08007c00"));
    QCOMPARE(DecodeText(*record), std::optional<QByteArray>(longest));

    // A text of 125 bytes is refused as a whole, not cut to fit.
    QCOMPARE(EncodeText(QByteArray(MaxTextLength + 1, 'x')), std::nullopt);
}

void SettingsRecordsTest::RefusedRecords_data()
{
    QTest::addColumn<QByteArray>("record");
    QTest::addColumn<bool>("number");
    QTest::addColumn<bool>("text");
    // With no type code to check, an integer is refused only when fewer than four bytes are
    // present. That is why rows with a foreign type code still expect true here.
    QTest::addColumn<bool>("int32");

    // Columns: whether the record reads as a number, a text, a 32-bit integer.
    QTest::newRow("zero-filled record is type 0") << Record("") << false << false << true;
    QTest::newRow("no bytes at all") << QByteArray() << false << false << false;
    QTest::newRow("one byte") << QByteArray::fromHex("05") << false << false << false;
    QTest::newRow("unknown type code") << Record("0700010031") << false << false << true;
    // The type is a 16-bit value with its low byte first, so 00 05 is 0x0500 and not type 5.
    QTest::newRow("type code in the high byte") << Record("0005") << false << false << true;
    QTest::newRow("text read as a number") << Record("0800010031") << false << true << true;
    QTest::newRow("number read as a text") << Record("0500000000000000f03f") << true << false << true;
    // Nine bytes hold the type and only seven of the double's eight, while the first four are
    // still enough for an integer.
    QTest::newRow("number cut short") << QByteArray::fromHex("0500000000000000f0") << false << false << true;
    // 7d is 125, and 4 + 125 = 129 is one byte past the record.
    QTest::newRow("text count beyond the record") << Record("08007d00") << false << false << true;
    // Here 256 bytes are present, so the 125 could be read from memory. The limit must come from
    // the record's size and not from the array's.
    QTest::newRow("text count running into the next record")
        << Record("08007d00") + Record("0800010031") << false << false << true;
    // The count is unsigned: read as a signed 16-bit value, ffff would be -1 and slip under an
    // upper limit.
    QTest::newRow("text count of 65535") << Record("0800ffff") << false << false << true;
    // The count says 5 but only the four bytes of "1200" follow, so the bytes present limit a text
    // as well as the record size.
    QTest::newRow("text count beyond the bytes present")
        << QByteArray::fromHex("0800050031323030") << false << false << true;
    QTest::newRow("text without its count") << QByteArray::fromHex("0800") << false << false << false;
    QTest::newRow("integer cut short") << QByteArray::fromHex("010000") << false << false << false;
}

void SettingsRecordsTest::RefusedRecords()
{
    QFETCH(QByteArray, record);
    QFETCH(bool, number);
    QFETCH(bool, text);
    QFETCH(bool, int32);
    // Only acceptance is compared, because the table holds no expected values; the other tests
    // check what is decoded.
    QCOMPARE(DecodeNumber(record).has_value(), number);
    QCOMPARE(DecodeText(record).has_value(), text);
    QCOMPARE(DecodeInt32(record).has_value(), int32);
}

void SettingsRecordsTest::ShortRecordsHoldingTheirValue()
{
    // The bytes after the value carry no meaning: a record cut right after its value
    // reads the same, and whatever follows the value is ignored.
    QCOMPARE(DecodeNumber(QByteArray::fromHex("0500000000000000f03f")), std::optional<double>(1.0));
    QCOMPARE(DecodeText(QByteArray::fromHex("0800010038")), std::optional<QByteArray>("8"));
    // The count of 1 ends the text after "8", so the ff bytes behind it are not looked at.
    QCOMPARE(DecodeText(QByteArray::fromHex("0800010038ffffff")), std::optional<QByteArray>("8"));
    QCOMPARE(DecodeInt32(QByteArray::fromHex("07000000ffff")), std::optional<std::int32_t>(7));
}

void SettingsRecordsTest::PortNumber_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("port");

    QTest::newRow("whole number") << 3.0 << true << 3;
    // The conversion checks for a whole 16-bit number only; whether such a port exists is not its
    // concern.
    QTest::newRow("port beyond the four") << 7.0 << true << 7;
    QTest::newRow("zero") << 0.0 << true << 0;
    // -0.0 equals 0.0 in a comparison and converts to the integer 0, so its sign bit must not get
    // it refused.
    QTest::newRow("negative zero") << -0.0 << true << 0;
    QTest::newRow("negative whole number is left to the component") << -1.0 << true << -1;
    QTest::newRow("largest 16-bit number") << 32767.0 << true << 32767;
    QTest::newRow("smallest 16-bit number") << -32768.0 << true << -32768;
    QTest::newRow("fraction") << 2.5 << false << 0;
    QTest::newRow("tiny fraction") << 1.0000001 << false << 0;
    QTest::newRow("beyond 16 bits") << 70000.0 << false << 0;
    // 32767 and -32768 are the ends of the signed 16-bit range, and this row and the next lie one
    // step outside each end.
    QTest::newRow("just beyond 16 bits") << 32768.0 << false << 0;
    QTest::newRow("just below 16 bits") << -32769.0 << false << 0;
    QTest::newRow("huge") << 1e300 << false << 0;
    // Converting a NaN, an infinity or an out-of-range double to an integer is undefined in C++,
    // so these must be refused before any cast.
    QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << false << 0;
    QTest::newRow("infinity") << std::numeric_limits<double>::infinity() << false << 0;
    QTest::newRow("negative infinity") << -std::numeric_limits<double>::infinity() << false << 0;
}

void SettingsRecordsTest::PortNumber()
{
    QFETCH(double, value);
    QFETCH(bool, valid);
    QFETCH(int, port);
    const auto result = PortNumberFromDouble(value);
    QCOMPARE(result.has_value(), valid);
    // Refused rows carry 0 as a filler in the port column, and it is not compared.
    if (valid)
        QCOMPARE(int(*result), port);
}

QTEST_APPLESS_MAIN(SettingsRecordsTest)
#include "tst_settings_records.moc"
