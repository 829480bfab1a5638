#include "device/ApplyFrames.h"
#include "device/SettingsCheck.h"
#include "serial/SerialPort.h"

#include <QTest>

Q_DECLARE_METATYPE(NumberField)

namespace {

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
    void FirstMisfitInFrameOrder();
    void MisfitWritesNothing();
};

void SettingsCheckTest::FieldTexts_data()
{
    QTest::addColumn<NumberField>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("fits");
    QTest::addColumn<QString>("frameText");

    QTest::newRow("two digits as they stand") << NumberField::Hours << "12" << true << "12";
    QTest::newRow("a single digit gets its leading zero") << NumberField::Minutes << "7" << true << "07";
    QTest::newRow("blanks around are trimmed") << NumberField::Day << " 3 " << true << "03";
    QTest::newRow("lowest hour") << NumberField::AlarmHours << "00" << true << "00";
    QTest::newRow("highest hour") << NumberField::AlarmHours << "23" << true << "23";
    QTest::newRow("hour past the day") << NumberField::AlarmHours << "24" << false << "";
    QTest::newRow("minute 59") << NumberField::AlarmMinutes << "59" << true << "59";
    QTest::newRow("minute 60") << NumberField::AlarmMinutes << "60" << false << "";
    QTest::newRow("day 0") << NumberField::Day << "0" << false << "";
    QTest::newRow("day 31") << NumberField::Day << "31" << true << "31";
    QTest::newRow("day 32") << NumberField::Day << "32" << false << "";
    QTest::newRow("month 00") << NumberField::Month << "00" << false << "";
    QTest::newRow("month 13") << NumberField::Month << "13" << false << "";
    QTest::newRow("year 00") << NumberField::Year << "00" << true << "00";
    QTest::newRow("year 99") << NumberField::Year << "99" << true << "99";
    QTest::newRow("seconds 60") << NumberField::Seconds << "60" << false << "";
    QTest::newRow("empty") << NumberField::Hours << "" << false << "";
    QTest::newRow("blanks only") << NumberField::Hours << "  " << false << "";
    QTest::newRow("three digits") << NumberField::Year << "202" << false << "";
    QTest::newRow("leading zero makes three") << NumberField::Hours << "007" << false << "";
    QTest::newRow("letters") << NumberField::Minutes << "ab" << false << "";
    QTest::newRow("a sign") << NumberField::Minutes << "+5" << false << "";
    QTest::newRow("a tab is not a blank") << NumberField::Hours << "1\t" << false << "";
    QTest::newRow("a blank inside") << NumberField::Hours << "1 2" << false << "";
    QTest::newRow("digits of another script")
        << NumberField::Hours << QString::fromUtf8("\xd9\xa1") << false << "";
}

void SettingsCheckTest::FieldTexts()
{
    QFETCH(NumberField, field);
    QFETCH(QString, text);
    QFETCH(bool, fits);
    QFETCH(QString, frameText);

    QCOMPARE(FieldTextFits(field, text), fits);
    if (fits)
        QCOMPARE(FieldFrameText(text), frameText);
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

void SettingsCheckTest::FirstMisfitInFrameOrder()
{
    BoardSettings s = ValidSettings();
    QCOMPARE(FirstMisfit(s), std::nullopt);
    s.seconds = "75";
    s.month = "";
    QCOMPARE(FirstMisfit(s), std::optional(NumberField::Month));
    s.alarmMinutes = "x";
    QCOMPARE(FirstMisfit(s), std::optional(NumberField::AlarmMinutes));
}

void SettingsCheckTest::MisfitWritesNothing()
{
    // Every frame of fitting settings has eight characters, single digits padded.
    BoardSettings s = ValidSettings();
    s.alarmHours = "7";
    s.seconds = " 5";
    const std::vector<std::string> frames = ApplyFrames(s);
    const std::vector<std::string> expected{"E0050000", "E0051000", "E0052000", "E0053000",
                                            "W0730000", "D0102070", "T1230050", "E0001AA0"};
    QCOMPARE(frames, expected);

    // A closed port would fail the first write; a misfit is refused before it.
    SerialPort port;
    s.year = "2026";
    QCOMPARE(WriteBoardSettings(port, 1, s), SerialCode::InvalidValue);
}

QTEST_APPLESS_MAIN(SettingsCheckTest)
#include "tst_settings_check.moc"
