/*
 * Pins which texts ConvertToInt32 accepts and what value they give, and which it refuses by
 * returning an empty optional. One table holds accepted texts with their values, a second holds
 * refused ones, and a last test builds inputs too long to write out. Together they fix the grammar
 * (spaces or tabs around an optional sign, digits and an optional point), rounding of halves to
 * the even neighbour, and a range check that applies to the rounded value.
 */
#include "device/NumberConversion.h"

#include <QTest>

#include <string>

// The text-to-factor conversion of the "Delay Time" field.
class NumberConversionTest : public QObject {
    Q_OBJECT
private slots:
    void Converts_data();
    void Converts();
    void Refuses_data();
    void Refuses();
    void VeryLongDigitStrings();
};

void NumberConversionTest::Converts_data()
{
    // The texts are byte arrays rather than QString so that the bytes reach the conversion
    // unchanged.
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("value");

    QTest::newRow("single digit") << QByteArray("7") << 7;
    QTest::newRow("blanks around") << QByteArray(" 12 ") << 12;
    QTest::newRow("tabs around") << QByteArray("\t12\t ") << 12;
    QTest::newRow("negative") << QByteArray("-3") << -3;
    QTest::newRow("explicit plus") << QByteArray("+4") << 4;
    QTest::newRow("zero") << QByteArray("0") << 0;
    QTest::newRow("minus zero") << QByteArray("-0") << 0;
    QTest::newRow("leading zeros") << QByteArray("007") << 7;
    QTest::newRow("half goes down to even 2") << QByteArray("2.5") << 2;
    QTest::newRow("half goes up to even 4") << QByteArray("3.5") << 4;
    QTest::newRow("negative half goes to even -2") << QByteArray("-2.5") << -2;
    QTest::newRow("negative half goes to even -4") << QByteArray("-3.5") << -4;
    QTest::newRow("half of zero stays zero") << QByteArray("0.5") << 0;
    QTest::newRow("one and a half goes to 2") << QByteArray("1.5") << 2;
    // What counts is whether anything non-zero follows the 5: 2.50000 is a tie and goes to the
    // even 2, while 2.5000001 in the next row is past it and gives 3.
    QTest::newRow("half with trailing zeros is still a half") << QByteArray("2.50000") << 2;
    QTest::newRow("just above a half rounds up") << QByteArray("2.5000001") << 3;
    QTest::newRow("just below a half rounds down") << QByteArray("2.4999999") << 2;
    QTest::newRow("small fraction rounds down") << QByteArray("2.05") << 2;
    QTest::newRow("large fraction rounds up") << QByteArray("2.6") << 3;
    QTest::newRow("negative large fraction") << QByteArray("-2.6") << -3;
    QTest::newRow("point without fraction digits") << QByteArray("2.") << 2;
    QTest::newRow("fraction without whole digits") << QByteArray(".6") << 1;
    QTest::newRow("signed fraction without whole digits") << QByteArray("-.5") << 0;
    QTest::newRow("largest value") << QByteArray("2147483647") << 2147483647;
    // A row stores each value under its own type, which must be the column's int; the cast makes
    // sure of that whatever type the macro has.
    QTest::newRow("smallest value") << QByteArray("-2147483648") << int(INT32_MIN);
    QTest::newRow("largest value with a fraction that rounds down")
        << QByteArray("2147483647.4") << 2147483647;
    // The whole part is already the smallest value and is even, so the half stays there instead of
    // moving to -2147483649.
    QTest::newRow("smallest value with a half rounds to even inside the range")
        << QByteArray("-2147483648.5") << int(INT32_MIN);
    // 2147483646 is even, so the half goes down to it. The .6 in the next row is more than a half
    // and goes up to 2147483647.
    QTest::newRow("rounding up reaches the largest value") << QByteArray("2147483646.5") << 2147483646;
    QTest::newRow("rounding up from below reaches the largest value")
        << QByteArray("2147483646.6") << 2147483647;
    // At 100000 pacing steps per unit, 21474 gives 2147400000 steps, which fits 32 bits; 21475
    // would not.
    QTest::newRow("largest factor with a full pause") << QByteArray("21474") << 21474;
}

void NumberConversionTest::Converts()
{
    QFETCH(QByteArray, text);
    QFETCH(int, value);
    // The length is passed along explicitly, so the conversion sees the whole array and does not
    // depend on a closing NUL.
    const auto result = ConvertToInt32(std::string_view(text.constData(), size_t(text.size())));
    QVERIFY(result.has_value());
    QCOMPARE(*result, value);
}

// A refused text yields no value at all, not even for a valid beginning: 12abc does not count as
// 12, nor 1,5 as 1. Spaces and tabs are accepted only around the number, so a line break or a
// no-break space is refused too.
void NumberConversionTest::Refuses_data()
{
    QTest::addColumn<QByteArray>("text");

    QTest::newRow("empty") << QByteArray("");
    QTest::newRow("only blanks") << QByteArray("  \t ");
    QTest::newRow("letters") << QByteArray("abc");
    QTest::newRow("comma as decimal separator") << QByteArray("1,5");
    QTest::newRow("digit grouping") << QByteArray("1,000");
    QTest::newRow("blank inside the number") << QByteArray("1 000");
    QTest::newRow("trailing letters") << QByteArray("12abc");
    QTest::newRow("leading letters") << QByteArray("x12");
    QTest::newRow("exponent") << QByteArray("1e3");
    QTest::newRow("hexadecimal") << QByteArray("0x10");
    QTest::newRow("sign alone") << QByteArray("+");
    QTest::newRow("minus alone") << QByteArray("-");
    QTest::newRow("point alone") << QByteArray(".");
    QTest::newRow("sign and point") << QByteArray("-.");
    QTest::newRow("two signs") << QByteArray("--3");
    QTest::newRow("blank between sign and digits") << QByteArray("- 3");
    QTest::newRow("two points") << QByteArray("1.2.3");
    QTest::newRow("line break after the number") << QByteArray("12\n");
    // The literal is split because a hexadecimal escape takes in every hex digit that follows;
    // written together, 12 would become part of the escape.
    QTest::newRow("no-break space before the number") << QByteArray("\xa0"
                                                                    "12");
    QTest::newRow("one above the largest value") << QByteArray("2147483648");
    QTest::newRow("one below the smallest value") << QByteArray("-2147483649");
    // 2147483647 is odd, so its half goes to the even 2147483648, one above the range. The .4 in
    // the next row rounds down, but to that same number.
    QTest::newRow("half above the largest value rounds out of range") << QByteArray("2147483647.5");
    QTest::newRow("rounding down cannot bring it back") << QByteArray("2147483648.4");
    QTest::newRow("far beyond the range") << QByteArray("99999999999999999999999");
    QTest::newRow("far below the range") << QByteArray("-99999999999999999999999.5");
    // The size of 3 is needed because QByteArray would otherwise stop at the NUL and hold just
    // "1", which is a valid number. The literal is split so that the 2 is not read as part of the
    // octal escape.
    QTest::newRow("embedded NUL") << QByteArray("1\0"
                                                "2",
                                                3);
}

void NumberConversionTest::Refuses()
{
    QFETCH(QByteArray, text);
    QCOMPARE(ConvertToInt32(std::string_view(text.constData(), size_t(text.size()))), std::nullopt);
}

void NumberConversionTest::VeryLongDigitStrings()
{
    // Leading zeros must not count towards the size of the number, however many digits the text
    // has.
    QCOMPARE(ConvertToInt32("000000000000000000007"), std::optional<std::int32_t>(7));

    // A half followed by a non-zero digit far down the fraction is more than a half.
    const std::string justAboveHalf = "4.5" + std::string(400, '0') + "1";
    // The deciding 1 is the 402nd fraction digit, so the conversion has to look at all of them.
    // With it 4.5 goes up to 5; without it the exact half below goes to the even 4.
    QCOMPARE(ConvertToInt32(justAboveHalf), std::optional<std::int32_t>(5));
    const std::string exactHalf = "4.5" + std::string(400, '0');
    QCOMPARE(ConvertToInt32(exactHalf), std::optional<std::int32_t>(4));

    const std::string manyZerosThenValue = std::string(1000, '0') + "2147483647";
    QCOMPARE(ConvertToInt32(manyZerosThenValue), std::optional<std::int32_t>(2147483647));
    // A thousand nines must come back as a refusal, not as a wrapped-around value.
    QCOMPARE(ConvertToInt32(std::string(1000, '9')), std::nullopt);
}

// The tests call a plain function on in-memory text, so they run without an application object.
QTEST_APPLESS_MAIN(NumberConversionTest)
#include "tst_number_conversion.moc"
