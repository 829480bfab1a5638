/*
 * Follows a line-settings text from parsing to the judgement of what the device really runs.
 * ParseLineSettings checks just the form of the text; UartCanTake, SpeedForBaud and LineCanBeSet
 * then decide whether the hardware and termios can do it, so a text may parse and still be refused
 * later. RawLineTermios builds the flags to ask for, and LineTookSettings compares the settings
 * with the flags read back. The tests need no port and no event loop.
 */
#include "serial/LineSettings.h"
#include "serial/TermiosLine.h"

#include <QTest>

#include <termios.h>

// Needed to keep LineSettings in a table column, which stores its values as QVariant.
Q_DECLARE_METATYPE(LineSettings)

// Parsing and judging line-settings texts, and the termios rules the component
// applies to them (a real UART that runs other settings than asked is faked by
// its read-back, as no test can use real hardware).
class LineSettingsTest : public QObject {
    Q_OBJECT
private slots:
    void ParsesTexts_data();
    void ParsesTexts();
    void RefusesTexts_data();
    void RefusesTexts();
    void UartCombinations_data();
    void UartCombinations();
    void TermiosRates_data();
    void TermiosRates();
    void ReadBackJudged_data();
    void ReadBackJudged();
};

// Compares all four fields, so a parse that gets one of them wrong fails the test.
static bool operator==(const LineSettings &a, const LineSettings &b)
{
    return a.baud == b.baud && a.parity == b.parity && a.dataBits == b.dataBits
           && a.stopTenths == b.stopTenths;
}

void LineSettingsTest::ParsesTexts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<LineSettings>("expected");

    // The parity letter is taken in either case and stored as a capital. Stop bits are stored in
    // tenths, so 1 becomes 10 and 1.5 becomes 15 without a fraction.
    QTest::newRow("initial text, lower-case parity") << "9600,n,8,1" << LineSettings{9600, 'N', 8, 10};
    QTest::newRow("even, 7 data, 2 stop") << "115200,E,7,2" << LineSettings{115200, 'E', 7, 20};
    QTest::newRow("odd, 5 data, 1.5 stop") << "110,o,5,1.5" << LineSettings{110, 'O', 5, 15};
    QTest::newRow("mark parity") << "300,M,6,1" << LineSettings{300, 'M', 6, 10};
    QTest::newRow("space parity") << "1200,s,8,2" << LineSettings{1200, 'S', 8, 20};
    // Parsing accepts this although UartCanTake refuses 4 data bits below; the same goes for
    // 14400, which has no termios rate.
    QTest::newRow("4 data bits parse") << "9600,N,4,1" << LineSettings{9600, 'N', 4, 10};
    QTest::newRow("rate termios lacks parses") << "14400,N,8,1" << LineSettings{14400, 'N', 8, 10};
    QTest::newRow("partly typed rate parses") << "96,N,8,1" << LineSettings{96, 'N', 8, 10};
}

void LineSettingsTest::ParsesTexts()
{
    QFETCH(QString, text);
    QFETCH(LineSettings, expected);
    const std::optional<LineSettings> parsed = ParseLineSettings(text.toStdString());
    QVERIFY(parsed.has_value());
    QVERIFY(*parsed == expected);
}

void LineSettingsTest::RefusesTexts_data()
{
    QTest::addColumn<QString>("text");

    QTest::newRow("empty") << "";
    QTest::newRow("three elements") << "9600,n,8";
    QTest::newRow("five elements") << "9600,n,8,1,1";
    QTest::newRow("empty rate") << ",N,8,1";
    QTest::newRow("rate not a number") << "96OO,N,8,1";
    QTest::newRow("rate with a blank") << " 9600,N,8,1";
    QTest::newRow("negative rate") << "-9600,N,8,1";
    QTest::newRow("zero rate") << "0,N,8,1";
    QTest::newRow("empty parity") << "1200,,8,1";
    QTest::newRow("unknown parity letter") << "9600,x,8,1";
    QTest::newRow("parity word") << "9600,None,8,1";
    QTest::newRow("3 data bits") << "9600,N,3,1";
    QTest::newRow("9 data bits") << "9600,N,9,1";
    QTest::newRow("stop bits 3") << "9600,N,8,3";
    // The comma splits 1,5 into two elements, so this text is refused for having five of them.
    QTest::newRow("stop bits 1,5 with a comma") << "9600,N,5,1,5";
    // Stop bits are matched as text: 1.0 equals 1 as a number but is still refused.
    QTest::newRow("stop bits 1.0") << "9600,N,8,1.0";
}

void LineSettingsTest::RefusesTexts()
{
    QFETCH(QString, text);
    QVERIFY(!ParseLineSettings(text.toStdString()).has_value());
}

void LineSettingsTest::UartCombinations_data()
{
    QTest::addColumn<int>("dataBits");
    QTest::addColumn<int>("stopTenths");
    QTest::addColumn<bool>("takes");

    QTest::newRow("8 data, 1 stop") << 8 << 10 << true;
    QTest::newRow("5 data, 1 stop") << 5 << 10 << true;
    // A UART has one setting for the longer stop, which means 1.5 bits with 5 data bits and 2 bits
    // with more. That is why 1.5 with 6 or 8 data bits and 2 with 5 are refused.
    QTest::newRow("5 data, 1.5 stop") << 5 << 15 << true;
    QTest::newRow("6 data, 2 stop") << 6 << 20 << true;
    QTest::newRow("4 data bits") << 4 << 10 << false;
    QTest::newRow("1.5 stop with 6 data") << 6 << 15 << false;
    QTest::newRow("1.5 stop with 8 data") << 8 << 15 << false;
    QTest::newRow("2 stop with 5 data") << 5 << 20 << false;
}

void LineSettingsTest::UartCombinations()
{
    QFETCH(int, dataBits);
    QFETCH(int, stopTenths);
    QFETCH(bool, takes);
    QCOMPARE(UartCanTake(LineSettings{9600, 'N', dataBits, stopTenths}), takes);
}

void LineSettingsTest::TermiosRates_data()
{
    QTest::addColumn<int>("baud");
    QTest::addColumn<bool>("exists");

    QTest::newRow("lowest") << 50 << true;
    // The real rate is 134.5 baud, but termios names it B134 and the table knows it by the whole
    // number.
    QTest::newRow("134 (134.5)") << 134 << true;
    QTest::newRow("common") << 9600 << true;
    QTest::newRow("highest") << 4000000 << true;
    QTest::newRow("14400 is no termios rate") << 14400 << false;
    QTest::newRow("between rates") << 9601 << false;
    QTest::newRow("below the lowest") << 49 << false;
    QTest::newRow("above the highest") << 4000001 << false;
}

void LineSettingsTest::TermiosRates()
{
    QFETCH(int, baud);
    QFETCH(bool, exists);
    const std::optional<speed_t> speed = SpeedForBaud(baud);
    QCOMPARE(speed.has_value(), exists);
    // A rate that exists must also map back to the same number. value_or(0) turns a missing way
    // back into a mismatch, as no row uses 0.
    if (speed)
        QCOMPARE(BaudForSpeed(*speed).value_or(0), baud);
    // 8 data bits, no parity and 1 stop bit suit any UART, so the rate alone decides the answer
    // here.
    QCOMPARE(LineCanBeSet(LineSettings{baud, 'N', 8, 10}), exists);
}

void LineSettingsTest::ReadBackJudged_data()
{
    QTest::addColumn<QString>("asked");
    QTest::addColumn<int>("readBackSpeed");
    // clearBits and setBits are the control flags to change in the settings asked for, which
    // imitates a driver that ran something else.
    QTest::addColumn<int>("clearBits");
    QTest::addColumn<int>("setBits");
    QTest::addColumn<bool>("taken");

    const int noChange = 0;
    QTest::newRow("runs as asked") << "9600,E,7,2" << int(B9600) << noChange << noChange << true;
    QTest::newRow("mark parity as asked") << "9600,M,8,1" << int(B9600) << noChange << noChange << true;
    // PARODD has no effect while PARENB is off, so the line still runs as asked and the difference
    // must be ignored.
    QTest::newRow("odd bit ignored without parity")
        << "9600,N,8,1" << int(B9600) << noChange << int(PARODD) << true;
    QTest::newRow("other rate") << "9600,E,7,2" << int(B19200) << noChange << noChange << false;
    // 460800 is 39200 below 500000, about 8%, which is too far off to count as the rate asked for.
    QTest::newRow("neighbour rate 8% off") << "500000,N,8,1" << int(B460800) << noChange << noChange << false;
    QTest::newRow("rate outside the table") << "9600,N,8,1" << int(B0) << noChange << noChange << false;
    QTest::newRow("stop bits dropped") << "9600,E,7,2" << int(B9600) << int(CSTOPB) << noChange << false;
    QTest::newRow("parity dropped") << "9600,E,7,2" << int(B9600) << int(PARENB) << noChange << false;
    QTest::newRow("even became odd") << "9600,E,7,2" << int(B9600) << noChange << int(PARODD) << false;
    // Mark parity is PARENB, PARODD and CMSPAR together. A driver that drops CMSPAR leaves plain
    // odd parity, which has to be noticed.
    QTest::newRow("mark became odd") << "9600,M,8,1" << int(B9600) << int(CMSPAR) << noChange << false;
    QTest::newRow("parity added") << "9600,N,8,1" << int(B9600) << noChange << int(PARENB) << false;
    // The data size is a field of several bits, so the whole CSIZE mask is cleared before CS8 is
    // set; setting bits alone would mix the two sizes.
    QTest::newRow("data bits changed") << "9600,E,7,2" << int(B9600) << int(CSIZE) << int(CS8) << false;
}

void LineSettingsTest::ReadBackJudged()
{
    QFETCH(QString, asked);
    QFETCH(int, readBackSpeed);
    QFETCH(int, clearBits);
    QFETCH(int, setBits);
    QFETCH(bool, taken);

    // The result is used without a check, so each row's asked text has to be one that parses.
    const LineSettings settings = *ParseLineSettings(asked.toStdString());
    termios readBack = RawLineTermios(termios{}, settings);
    // Clearing comes before setting, or the data-bits row would wipe out the CS8 it has just set.
    // The speed is set after both, in place of the one asked for.
    readBack.c_cflag &= ~tcflag_t(clearBits);
    readBack.c_cflag |= tcflag_t(setBits);
    cfsetospeed(&readBack, speed_t(readBackSpeed));
    QCOMPARE(LineTookSettings(settings, readBack), taken);
}

QTEST_APPLESS_MAIN(LineSettingsTest)
#include "tst_line_settings.moc"
