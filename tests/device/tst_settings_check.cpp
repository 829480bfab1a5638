/*
 * Checks two separate judgements on the text of a number field and the frames made from it.
 * FieldTextFits asks whether the text is a number within the field's range, while FrameBreak asks
 * only whether it can fill its two places in a frame, so an hour of 24 fails the first and passes
 * the second. FieldFrameText trims and pads the text, ApplyFrames joins the results into
 * eight-character frames, and WriteBoardSettings refuses broken or unknown fields before it
 * touches the port.
 */
#include "device/ApplyFrames.h"
#include "device/BoardSettings.h"
#include "device/SettingsCheck.h"
#include "serial/SerialPort.h"

#include <QTest>

// Lets NumberField travel through the QVariant cells of the test tables.
Q_DECLARE_METATYPE(NumberField)

namespace {

// A starting point in which each number field holds two digits in range. Tests spoil single fields
// of it, so a refusal can be traced to the field they changed.
BoardSettings ValidSettings()
{
    BoardSettings s;
    s.alarmHours = "07";
    s.alarmMinutes = "30";
    s.day = "01";
    s.month = "02";
    s.year = "07";
    s.hours = "12";
    s.minutes = "30";
    s.seconds = "00";
    return s;
}

}  // namespace

// Which texts a number field of the Setting tab may hold, and the frames they give.
class SettingsCheckTest : public QObject {
    Q_OBJECT
private slots:
    void FieldTexts_data();
    void FieldTexts();
    void RulesNameTheFieldAndRange_data();
    void RulesNameTheFieldAndRange();
    void FrameBreaksNameTheField_data();
    void FrameBreaksNameTheField();
    void FirstFrameBreakInFrameOrder();
    void FrameBreakOrUnknownWritesNothing();
};

void SettingsCheckTest::FieldTexts_data()
{
    QTest::addColumn<NumberField>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("fits");
    QTest::addColumn<QString>("frameText");
    QTest::addColumn<bool>("breaksFrame");  // refused by Apply; other misfits are sent

    QTest::newRow("two digits as they stand") << NumberField::Hours << "12" << true << "12" << false;
    QTest::newRow("a single digit gets its leading zero")
        << NumberField::Minutes << "7" << true << "07" << false;
    QTest::newRow("blanks around are trimmed") << NumberField::Day << " 3 " << true << "03" << false;
    QTest::newRow("lowest hour") << NumberField::AlarmHours << "00" << true << "00" << false;
    QTest::newRow("highest hour") << NumberField::AlarmHours << "23" << true << "23" << false;
    // Out of range, yet two plain characters: the frame keeps its length, so this does not break
    // it. The same holds for minute 60, day 32 and month 13.
    QTest::newRow("hour past the day") << NumberField::AlarmHours << "24" << false << "" << false;
    QTest::newRow("minute 59") << NumberField::AlarmMinutes << "59" << true << "59" << false;
    QTest::newRow("minute 60") << NumberField::AlarmMinutes << "60" << false << "" << false;
    // Day 0 is padded to 00 and can still be sent, though it is below the lowest day.
    QTest::newRow("day 0") << NumberField::Day << "0" << false << "" << false;
    QTest::newRow("day 31") << NumberField::Day << "31" << true << "31" << false;
    QTest::newRow("day 32") << NumberField::Day << "32" << false << "" << false;
    QTest::newRow("month 00") << NumberField::Month << "00" << false << "" << false;
    QTest::newRow("month 13") << NumberField::Month << "13" << false << "" << false;
    QTest::newRow("year 00") << NumberField::Year << "00" << true << "00" << false;
    QTest::newRow("year 99") << NumberField::Year << "99" << true << "99" << false;
    QTest::newRow("seconds 60") << NumberField::Seconds << "60" << false << "" << false;
    QTest::newRow("empty") << NumberField::Hours << "" << false << "" << true;
    QTest::newRow("blanks only") << NumberField::Hours << "  " << false << "" << true;
    QTest::newRow("three digits") << NumberField::Year << "202" << false << "" << true;
    // Length is judged on the characters, not on the value: 007 would be hour 7, but its three
    // characters would push the rest of the frame along.
    QTest::newRow("leading zero makes three") << NumberField::Hours << "007" << false << "" << true;
    // Letters fail as a number but fill two places, so they do not break the frame.
    QTest::newRow("letters") << NumberField::Minutes << "ab" << false << "" << false;
    QTest::newRow("a sign") << NumberField::Minutes << "+5" << false << "" << false;
    // Only blanks are trimmed, so the tab stays. The text then has two characters, and it is the
    // control character, not the length, that breaks the frame.
    QTest::newRow("a tab is not a blank") << NumberField::Hours << "1\t" << false << "" << true;
    QTest::newRow("a blank inside") << NumberField::Hours << "1 2" << false << "" << true;
    // The two bytes are UTF-8 for one digit outside ASCII, which is neither accepted as a number
    // nor able to go into a frame.
    QTest::newRow("digits of another script")
        << NumberField::Hours << QString::fromUtf8("\xd9\xa1") << false << "" << true;
}

void SettingsCheckTest::FieldTexts()
{
    QFETCH(NumberField, field);
    QFETCH(QString, text);
    QFETCH(bool, fits);
    QFETCH(QString, frameText);
    QFETCH(bool, breaksFrame);

    QCOMPARE(FieldTextFits(field, text), fits);
    // The expected frame text is compared only for texts that fit; rows that do not fit leave that
    // column empty.
    if (fits)
        QCOMPARE(FieldFrameText(text), frameText);
    QCOMPARE(!FrameBreak(field, text).isEmpty(), breaksFrame);
    // This also covers misfits that are still sent: whatever does not break the frame must come
    // out exactly two characters long, as 0 does when it becomes 00.
    if (!breaksFrame)
        QCOMPARE(FieldFrameText(text).size(), 2);
}

void SettingsCheckTest::RulesNameTheFieldAndRange_data()
{
    QTest::addColumn<NumberField>("field");
    QTest::addColumn<QString>("rule");

    QTest::newRow("alarm hours") << NumberField::AlarmHours << "the alarm hours must be 00 to 23";
    QTest::newRow("alarm minutes") << NumberField::AlarmMinutes << "the alarm minutes must be 00 to 59";
    QTest::newRow("day") << NumberField::Day << "the day must be 01 to 31";
    QTest::newRow("month") << NumberField::Month << "the month must be 01 to 12";
    QTest::newRow("year") << NumberField::Year << "the year must be 00 to 99";
    QTest::newRow("hours") << NumberField::Hours << "the hours must be 00 to 23";
    QTest::newRow("minutes") << NumberField::Minutes << "the minutes must be 00 to 59";
    QTest::newRow("seconds") << NumberField::Seconds << "the seconds must be 00 to 59";
}

void SettingsCheckTest::RulesNameTheFieldAndRange()
{
    QFETCH(NumberField, field);
    QFETCH(QString, rule);
    QCOMPARE(FieldRule(field), rule);
}

void SettingsCheckTest::FrameBreaksNameTheField_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("reason");

    QTest::newRow("empty") << ""
                           << "the month field is empty";
    // Each row breaks one rule. 123 is too long but made of plain digits, while the tab row below
    // has an allowed length and so reaches the character rule.
    QTest::newRow("too long") << "123"
                              << "the month field has more than two characters";
    QTest::newRow("a control character")
        << "1\t"
        << "the month field holds a character the board's frames cannot carry";
}

void SettingsCheckTest::FrameBreaksNameTheField()
{
    QFETCH(QString, text);
    QFETCH(QString, reason);
    QCOMPARE(FrameBreak(NumberField::Month, text), reason);
}

void SettingsCheckTest::FirstFrameBreakInFrameOrder()
{
    BoardSettings s = ValidSettings();
    // Out of range, or the board's own zero date, still goes out.
    s.seconds = "75";
    s.day = "00";
    QCOMPARE(FirstFrameBreak(s), std::nullopt);
    // Year and month are now both broken and stay so to the end of the test. Month is reported
    // because it comes before the year in the date frame.
    s.year = "";
    s.month = "123";
    QCOMPARE(FirstFrameBreak(s), std::optional(NumberField::Month));
    // The alarm frame goes out before the date frame, so this later change becomes the first
    // break.
    s.alarmMinutes = "\x01";
    QCOMPARE(FirstFrameBreak(s), std::optional(NumberField::AlarmMinutes));
    // An unknown field is refused on its own account, not as a frame break.
    s.SetUnknown(SettingField::AlarmMinutes, true);
    QCOMPARE(FirstFrameBreak(s), std::optional(NumberField::Month));
}

void SettingsCheckTest::FrameBreakOrUnknownWritesNothing()
{
    // Every frame of whole settings has eight characters, single digits padded.
    BoardSettings s = ValidSettings();
    s.alarmHours = "7";
    s.seconds = " 5";
    const std::vector<std::string> frames = ApplyFrames(s);
    // The padded fields show in the later frames: alarm 7 and 30 give W0730000, day 01, month 02
    // and year 07 give D0102070, and 12, 30 and blank 5 give T1230050.
    const std::vector<std::string> expected{"E0050000", "E0051000", "E0052000", "E0053000",
                                            "W0730000", "D0102070", "T1230050", "E0001AA0"};
    QCOMPARE(frames, expected);

    // A closed port would fail the first write; these are refused before it.
    SerialPort port;
    // The copy is taken while s is still valid, so the unknown flag is the one reason for the
    // first refusal and the four-character year the one reason for the second.
    BoardSettings unknown = s;
    unknown.SetUnknown(SettingField::CrashBeep, true);
    QCOMPARE(WriteBoardSettings(port, 1, unknown), SerialCode::InvalidValue);
    s.year = "2026";
    QCOMPARE(WriteBoardSettings(port, 1, s), SerialCode::InvalidValue);
}

QTEST_APPLESS_MAIN(SettingsCheckTest)
#include "tst_settings_check.moc"
