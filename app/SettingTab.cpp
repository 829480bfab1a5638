// The "Setting" tab's reactions: the read-back on entry, the edits that enable
// Apply, and Apply.
#include "app/BusyCursor.h"
#include "app/FieldMark.h"
#include "app/Form1.h"
#include "app/InfoBox.h"
#include "device/ApplyFrames.h"
#include "device/ReadBack.h"
#include "device/SettingsCheck.h"

#include <QCheckBox>
#include <QDateTime>
#include <QLineEdit>
#include <QPushButton>

BoardSettings Form1::SettingTabContents() const
{
    BoardSettings s;
    s.lampBeep = m_lampBeepBox->isChecked();
    s.modalityBeep = m_modalityBeepBox->isChecked();
    s.crashBeep = m_crashBeepBox->isChecked();
    s.explorer = m_explorerBox->isChecked();
    s.alarmHours = m_alarmHoursField->text();
    s.alarmMinutes = m_alarmMinutesField->text();
    s.alarmOn = m_alarmOnBox->isChecked();
    s.day = m_dayField->text();
    s.month = m_monthField->text();
    s.year = m_yearField->text();
    s.hours = m_hoursField->text();
    s.minutes = m_minutesField->text();
    s.seconds = m_secondsField->text();
    return s;
}

void Form1::ShowSettingTabContents(const BoardSettings &s)
{
    m_lampBeepBox->setChecked(s.lampBeep);
    m_modalityBeepBox->setChecked(s.modalityBeep);
    m_crashBeepBox->setChecked(s.crashBeep);
    m_explorerBox->setChecked(s.explorer);
    m_alarmHoursField->setText(s.alarmHours);
    m_alarmMinutesField->setText(s.alarmMinutes);
    m_alarmOnBox->setChecked(s.alarmOn);
    m_dayField->setText(s.day);
    m_monthField->setText(s.month);
    m_yearField->setText(s.year);
    m_hoursField->setText(s.hours);
    m_minutesField->setText(s.minutes);
    m_secondsField->setText(s.seconds);
}

void Form1::SettingsReadBack()
{
    if (!m_line.PortOpen())
        return;
    const bool applyWasEnabled = m_applyButton->isEnabled();
    BoardSettings settings = SettingTabContents();
    SerialCode code;
    {
        BusyCursor busy;
        code = ReadBoardSettings(m_line, m_delayFactor, settings);
    }
    // What was read is shown even when a later step failed.
    ShowSettingTabContents(settings);
    if (code == SerialCode::Ok) {
        m_applyButton->setEnabled(false);
        return;
    }
    // The tab now holds a mix of the board's values and earlier ones: leave Apply
    // as it was and say why the read stopped.
    m_applyButton->setEnabled(applyWasEnabled);
    InfoBox(this,
            QStringLiteral("Could not read the board's settings (%1)")
                .arg(QString::fromLatin1(SerialCodeReason(code))),
            QString::fromLatin1(FailureTitle));
}

void Form1::SetClockNowReaction()
{
    // Each field's own reactions run, so Apply becomes enabled.
    const QDateTime now = QDateTime::currentDateTime();
    m_dayField->setText(now.toString(QStringLiteral("dd")));
    m_monthField->setText(now.toString(QStringLiteral("MM")));
    m_yearField->setText(now.toString(QStringLiteral("yy")));
    m_hoursField->setText(now.toString(QStringLiteral("HH")));
    m_minutesField->setText(now.toString(QStringLiteral("mm")));
    m_secondsField->setText(now.toString(QStringLiteral("ss")));
}

void Form1::EnableApplyReaction()
{
    m_applyButton->setEnabled(true);
}

QLineEdit *Form1::NumberFieldWidget(NumberField field) const
{
    switch (field) {
        case NumberField::AlarmHours: return m_alarmHoursField;
        case NumberField::AlarmMinutes: return m_alarmMinutesField;
        case NumberField::Day: return m_dayField;
        case NumberField::Month: return m_monthField;
        case NumberField::Year: return m_yearField;
        case NumberField::Hours: return m_hoursField;
        case NumberField::Minutes: return m_minutesField;
        case NumberField::Seconds: return m_secondsField;
    }
    return nullptr;
}

void Form1::MarkNumberField(NumberField field)
{
    QLineEdit *widget = NumberFieldWidget(field);
    MarkField(widget, FieldTextFits(field, widget->text()) ? QString() : FieldRule(field));
}

void Form1::SettingsApply()
{
    if (!m_line.PortOpen())
        return;
    // A field that would break the board's eight-character framing stops Apply
    // before anything is written.
    const BoardSettings contents = SettingTabContents();
    if (const auto misfit = FirstMisfit(contents)) {
        QLineEdit *widget = NumberFieldWidget(*misfit);
        MarkField(widget, FieldRule(*misfit));
        InfoBox(this, QStringLiteral("Could not update the system (%1)").arg(FieldRule(*misfit)),
                QString::fromLatin1(FailureTitle));
        widget->setFocus(Qt::OtherFocusReason);
        return;
    }
    SerialCode code;
    {
        BusyCursor busy;
        code = WriteBoardSettings(m_line, m_delayFactor, contents);
    }
    if (code != SerialCode::Ok) {
        // Not all frames reached the board: no success notice, and Apply stays
        // enabled so that the operator can try again.
        InfoBox(this,
                QStringLiteral("Could not update the system (%1)")
                    .arg(QString::fromLatin1(SerialCodeReason(code))),
                QString::fromLatin1(FailureTitle));
        return;
    }
    InfoBox(this, QStringLiteral("System has been updated!"), QString::fromLatin1(NoticeTitle));
    m_applyButton->setEnabled(false);
}
