/*
 * Pins the exact text of the frames that device/Frames.h builds by comparing each result with a
 * literal string. The slots work in pairs: Qt Test first calls the one ending in _data to fill a
 * table, then runs its partner once per row, where QFETCH reads the columns by name and type. The
 * tests only build and compare strings and share no state, so they can run alone or in a different
 * order.
 */
#include "device/Frames.h"

#include <QTest>

// Golden vectors of the frames the console composes for the board.
class FramesTest : public QObject {
    Q_OBJECT
private slots:
    void MotionFrame_data();
    void MotionFrame();
    void SettingFrames_data();
    void SettingFrames();
    void AlarmFrame_data();
    void AlarmFrame();
    void DateAndTimeFrames_data();
    void DateAndTimeFrames();
    void TrimSpaces_data();
    void TrimSpaces();
};

// A motion frame is the letter, the speed in decimal and six zeros, so 'F' and 5 give F5000000.
// The speed is neither padded nor cut to one digit: 10 and -2 each take two characters and
// lengthen the frame to nine.
void FramesTest::MotionFrame_data()
{
    // The type named here must match both the value streamed into each row and the type in QFETCH.
    // The compiler does not check this; a mismatch stops the test at run time.
    QTest::addColumn<char>("letter");
    QTest::addColumn<int>("speed");
    QTest::addColumn<QString>("frame");

    QTest::newRow("forward at speed 5") << 'F' << 5 << "F5000000";
    QTest::newRow("stop at speed 0") << 'S' << 0 << "S0000000";
    QTest::newRow("right at speed 9") << 'R' << 9 << "R9000000";
    QTest::newRow("left at speed 1") << 'L' << 1 << "L1000000";
    QTest::newRow("back at speed 3") << 'B' << 3 << "B3000000";
    QTest::newRow("two-digit speed gives nine characters") << 'F' << 10 << "F10000000";
    QTest::newRow("negative speed puts the sign after the letter") << 'B' << -2 << "B-2000000";
}

void FramesTest::MotionFrame()
{
    QFETCH(char, letter);
    QFETCH(int, speed);
    QFETCH(QString, frame);
    // The :: picks the function from Frames.h. Inside the class the plain name finds the test
    // slot, which takes no arguments, so the call would not compile.
    QCOMPARE(::MotionFrame(letter, speed), frame);
}

// A write frame starts with E and a query frame with C, followed by the same address digits. The
// ticked and unticked frames of a row differ only in their seventh character, as in E0050010 and
// E0050000.
void FramesTest::SettingFrames_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("ticked");
    QTest::addColumn<QString>("notTicked");
    QTest::addColumn<QString>("query");

    QTest::newRow("lamp beep") << SettingAddress::LampBeep << "E0050010"
                               << "E0050000"
                               << "C0050000";
    QTest::newRow("modality beep") << SettingAddress::ModalityBeep << "E0051010"
                                   << "E0051000"
                                   << "C0051000";
    QTest::newRow("crash beep") << SettingAddress::CrashBeep << "E0052010"
                                << "E0052000"
                                << "C0052000";
    QTest::newRow("explorer after alarm") << SettingAddress::Explorer << "E0053010"
                                          << "E0053000"
                                          << "C0053000";
    // An empty ticked column marks a row as query only: SettingFrames() then skips both write
    // comparisons, so the notTicked column is not looked at either.
    QTest::newRow("alarm left value, query only") << SettingAddress::AlarmLeft << ""
                                                  << ""
                                                  << "C0100000";
    QTest::newRow("alarm right value, query only") << SettingAddress::AlarmRight << ""
                                                   << ""
                                                   << "C0101000";
    QTest::newRow("alarm on, query only") << SettingAddress::AlarmOn << ""
                                          << ""
                                          << "C0102000";
}

void FramesTest::SettingFrames()
{
    QFETCH(QString, address);
    QFETCH(QString, ticked);
    QFETCH(QString, notTicked);
    QFETCH(QString, query);
    // The frame functions are handed a plain character pointer. The named copy keeps those
    // characters alive for all the calls below.
    const QByteArray bytes = address.toLatin1();
    QCOMPARE(SettingQueryFrame(bytes.constData()), query);
    // The alarm's addresses are only queried; their values travel in the alarm frame.
    if (!ticked.isEmpty()) {
        QCOMPARE(SettingWriteFrame(bytes.constData(), true), ticked);
        QCOMPARE(SettingWriteFrame(bytes.constData(), false), notTicked);
    }
}

// An alarm frame is W, the two trimmed values, 00, and then 1 for on or 0 for off: 07, 30 and on
// give W0730001.
void FramesTest::AlarmFrame_data()
{
    QTest::addColumn<QString>("left");
    QTest::addColumn<QString>("right");
    QTest::addColumn<bool>("on");
    QTest::addColumn<QString>("frame");

    QTest::newRow("alarm 07:30 on") << "07"
                                    << "30" << true << "W0730001";
    QTest::newRow("alarm 07:30 off") << "07"
                                     << "30" << false << "W0730000";
    // Nothing stands in for a missing value: W, two empty texts, 00 and the closing 0 leave just
    // W000.
    QTest::newRow("empty fields off gives four characters") << ""
                                                            << "" << false << "W000";
    // A trimmed value is not padded back to two digits, so " 7 " adds a single character and the
    // frame is one shorter than W0730000.
    QTest::newRow("blanks around a value are trimmed") << " 7 "
                                                       << "30" << false << "W730000";
    QTest::newRow("blanks inside a value stay") << "0 7"
                                                << " 3 0 " << true << "W0 73 0001";
    QTest::newRow("tabs are not trimmed") << "\t7"
                                          << "30" << true << "W\t730001";
}

void FramesTest::AlarmFrame()
{
    QFETCH(QString, left);
    QFETCH(QString, right);
    QFETCH(bool, on);
    QFETCH(QString, frame);
    QCOMPARE(::AlarmFrame(left, right, on), frame);
}

// Date and time frames share one layout: their letter, the three trimmed fields in the order
// given, and a closing 0. One table therefore serves both, with neutral column names, and 01, 02,
// 07 become D0102070 and T0102070.
void FramesTest::DateAndTimeFrames_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<QString>("third");
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("time");

    QTest::newRow("two characters in each field") << "01"
                                                  << "02"
                                                  << "07"
                                                  << "D0102070"
                                                  << "T0102070";
    QTest::newRow("time of day") << "12"
                                 << "30"
                                 << "00"
                                 << "D1230000"
                                 << "T1230000";
    QTest::newRow("empty fields") << ""
                                  << ""
                                  << ""
                                  << "D0"
                                  << "T0";
    QTest::newRow("every field is trimmed") << " 1"
                                            << "2 "
                                            << " 3 "
                                            << "D1230"
                                            << "T1230";
    // Fields are not cut to two characters, so 001, 02 and 2007 make a frame of eleven. The
    // compiler joins the two adjacent literals into one text; the second holds the closing 0.
    QTest::newRow("longer fields are sent as built") << "001"
                                                     << "02"
                                                     << "2007"
                                                     << "D001022007"
                                                        "0"
                                                     << "T001022007"
                                                        "0";
}

void FramesTest::DateAndTimeFrames()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(QString, third);
    QFETCH(QString, date);
    QFETCH(QString, time);
    QCOMPARE(DateFrame(first, second, third), date);
    QCOMPARE(TimeFrame(first, second, third), time);
}

// Only the ordinary space is removed, and only at the ends. QString::trimmed would also take tabs
// and the no-break space, so the last three rows would fail if it were used instead.
void FramesTest::TrimSpaces_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("trimmed");

    QTest::newRow("nothing to trim") << "07"
                                     << "07";
    QTest::newRow("leading and trailing spaces") << "  07   "
                                                 << "07";
    QTest::newRow("inner spaces stay") << " 0 7 "
                                       << "0 7";
    QTest::newRow("only spaces") << "    "
                                 << "";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("tab stays") << "\t07\t"
                               << "\t07\t";
    QTest::newRow("spaces outside a tab go, the tab stays") << " \t07 "
                                                            << "\t07";
    // The character is built from its code because Qt reads a plain literal as UTF-8, where a lone
    // byte A0 is not valid.
    QTest::newRow("no-break space stays") << QString(QChar(0xA0)) + "07" << QString(QChar(0xA0)) + "07";
}

void FramesTest::TrimSpaces()
{
    QFETCH(QString, text);
    QFETCH(QString, trimmed);
    QCOMPARE(::TrimSpaces(text), trimmed);
}

// No application object is created, as nothing here needs an event loop. The .moc include below is
// required because the Q_OBJECT class is declared in a .cpp file.
QTEST_APPLESS_MAIN(FramesTest)
#include "tst_frames.moc"
