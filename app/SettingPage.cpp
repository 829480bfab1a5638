/*
 * Shows the board's settings on a tab, lets the operator edit them and hands them to the
 * controller to be read or written. Contents gathers the controls into a BoardSettings for
 * ReadBack and Apply; what the controller reports comes back through ShowContents, and the end of
 * a sequence through ShowOutcome, which sets the Apply button and gives the messages. m_unknown
 * holds one bit for each setting without a usable answer, and m_dateAt and m_timeAt tie the shown
 * date and time to an instant; all three travel with the settings. An operator's edit clears them
 * for the field concerned.
 */
#include "app/SettingPage.h"

#include "app/FieldMark.h"
#include "app/InfoBox.h"
#include "device/BoardController.h"
#include "device/SettingFields.h"

#include <QCheckBox>
#include <QDateTime>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>

#include <chrono>

SettingPage::SettingPage(BoardController &controller, QWidget *parent) : TabPage(controller, parent)
{
    // Has to come first: the connections below use the widgets it creates.
    BuildControls();

    // These signals also fire when code changes a control, so filling the tab from the board
    // enables Apply too. ShowOutcome sets the button right afterwards.
    for (QCheckBox *box : {m_explorerBox, m_lampBeepBox, m_modalityBeepBox, m_crashBeepBox, m_alarmOnBox})
#if QT_VERSION >= QT_VERSION_CHECK(6, 7, 0)
        connect(box, &QCheckBox::checkStateChanged, this, [this] { EnableApplyReaction(); });
#else
        connect(box, &QCheckBox::stateChanged, this, [this] { EnableApplyReaction(); });
#endif
    for (QLineEdit *field : {m_dayField, m_monthField, m_yearField, m_hoursField, m_minutesField,
                             m_secondsField, m_alarmHoursField, m_alarmMinutesField})
        connect(field, &QLineEdit::textChanged, this, [this] { EnableApplyReaction(); });
    for (const NumberField field :
         {NumberField::AlarmHours, NumberField::AlarmMinutes, NumberField::Day, NumberField::Month,
          NumberField::Year, NumberField::Hours, NumberField::Minutes, NumberField::Seconds}) {
        // textEdited fires for the operator's typing but not for setText. That keeps ShowContents
        // from clearing the unknown bits and the instants it has just stored.
        connect(NumberFieldWidget(field), &QLineEdit::textEdited, this,
                [this, field] { OperatorSet(SettingFieldOf(field)); });
        // textChanged, in contrast, fires for both, so a value set by code is checked against the
        // field's rule as well.
        connect(NumberFieldWidget(field), &QLineEdit::textChanged, this,
                [this, field] { MarkNumberField(field); });
    }
    // clicked is not emitted by setChecked, so it stands for the operator as textEdited does
    // above. The cast holds because ControlOf returns a check box for each of these five; a number
    // field must not be added to this list.
    for (const SettingField field : {SettingField::LampBeep, SettingField::ModalityBeep,
                                     SettingField::CrashBeep, SettingField::Explorer, SettingField::AlarmOn})
        connect(static_cast<QCheckBox *>(ControlOf(field)), &QCheckBox::clicked, this,
                [this, field] { OperatorSet(field); });
    connect(m_nowButton, &QPushButton::clicked, this, [this] { SetClockNowReaction(); });
    connect(m_applyButton, &QPushButton::clicked, this, [this] { SettingsApply(); });

    connect(&m_controller, &BoardController::BoardSettingsRead, this, &SettingPage::ShowContents);
    connect(&m_controller, &BoardController::BoardSettingsKept, this, &SettingPage::ShowContents);
    connect(&m_controller, &BoardController::SequenceFinished, this, &SettingPage::ShowOutcome);
    connect(&m_controller, &BoardController::LineStateChanged, this, &SettingPage::LineStateReaction);
}

// The four numbers of each control are left, top, width and height in twips, relative to its
// container. Controls in a frame move with it; those made on Area() do not.
void SettingPage::BuildControls()
{
    const Container frame4{MakeFrame(Area(), "Frame4", "Internal Setting", 120, 420, 5295, 4755)};
    m_lampBeepBox = MakeCheckBox(frame4, "Check2", "Play a beep when  Lamp Service turns ON/OFF the lamps",
                                 180, 480, 4575, 435);
    m_modalityBeepBox
        = MakeCheckBox(frame4, "Check3", "Play a beep when Modality is changed", 180, 960, 4575, 435);
    m_crashBeepBox
        = MakeCheckBox(frame4, "Check4", "Play a beep when there is a frontal crash", 180, 1440, 4575, 435);
    m_explorerBox
        = MakeCheckBox(frame4, "Check1", "Activate Explorer after the Alarm Clock", 180, 1980, 4155, 315);

    const Container frame7{MakeFrame(Area(), "Frame7", "Time-Date Setting", 120, 5340, 5295, 2055)};
    MakeLabel(frame7, "Label3", "Date :", 120, 420, 735, 255);
    m_dayField = MakeTextField(frame7, "Text6", 720, 360, 555, 375);
    MakeLabel(frame7, "Label4", "/", 1260, 420, 255, 315);
    m_monthField = MakeTextField(frame7, "Text7", 1380, 360, 555, 375);
    MakeLabel(frame7, "Label5", "/", 1920, 420, 255, 315);
    m_yearField = MakeTextField(frame7, "Text8", 2040, 360, 555, 375);
    MakeLabel(frame7, "Label6", "Time :", 120, 960, 735, 255);
    m_hoursField = MakeTextField(frame7, "Text9", 720, 900, 555, 375);
    MakeLabel(frame7, "Label10", ":", 1320, 960, 255, 315);
    m_minutesField = MakeTextField(frame7, "Text10", 1380, 900, 555, 375);
    MakeLabel(frame7, "Label11", ".", 1920, 960, 255, 315, BoldFont(9.75));
    m_secondsField = MakeTextField(frame7, "Text11", 2040, 900, 555, 375);
    MakeLabel(frame7, "Label7", "Alarm :", 120, 1500, 735, 255);
    m_alarmHoursField = MakeTextField(frame7, "Text12", 720, 1440, 555, 375);
    MakeLabel(frame7, "Label12", ":", 1320, 1500, 255, 315);
    m_alarmMinutesField = MakeTextField(frame7, "Text13", 1380, 1440, 555, 375);
    m_alarmOnBox = MakeCheckBox(frame7, "Check5", "ON/OFF", 2400, 1500, 1155, 375);
    // Sets the date and time fields from the computer's clock.
    m_nowButton = MakeButton(frame7, "NowButton", "&Now", 2760, 630, 735, 375);
    m_nowButton->setToolTip(QStringLiteral("Date and time from this computer's clock"));

    // The frame spans 120 to 5415 across and 7500 to 8235 down. The button, 3840 to 5295 and 7680
    // to 8115, lies inside it, so moving one means moving the other.
    MakeFrame(Area(), "Frame5", "", 120, 7500, 5295, 735);
    // Lies over Frame5 but belongs to the page, drawn above the frame.
    m_applyButton = MakeButton(Area(), "Command1", "&Apply", 3840, 7680, 1455, 435);
    m_applyButton->setEnabled(false);
    m_applyButton->raise();
}

// A partly ticked box, which stands for no answer, reads as false here, just like an unticked one.
// Only the bits in s.unknown tell the two apart, so a caller has to look at them before using a
// value.
BoardSettings SettingPage::Contents() const
{
    BoardSettings s;
    s.lampBeep = m_lampBeepBox->checkState() == Qt::Checked;
    s.modalityBeep = m_modalityBeepBox->checkState() == Qt::Checked;
    s.crashBeep = m_crashBeepBox->checkState() == Qt::Checked;
    s.explorer = m_explorerBox->checkState() == Qt::Checked;
    s.alarmHours = m_alarmHoursField->text();
    s.alarmMinutes = m_alarmMinutesField->text();
    s.alarmOn = m_alarmOnBox->checkState() == Qt::Checked;
    s.day = m_dayField->text();
    s.month = m_monthField->text();
    s.year = m_yearField->text();
    s.hours = m_hoursField->text();
    s.minutes = m_minutesField->text();
    s.seconds = m_secondsField->text();
    s.unknown = m_unknown;
    s.dateAt = m_dateAt;
    s.timeAt = m_timeAt;
    return s;
}

// m_unknown is stored before the fields are filled, because each setText that changes a text runs
// MarkNumberField, which consults it.
void SettingPage::ShowContents(const BoardSettings &s)
{
    m_unknown = s.unknown;
    m_dateAt = s.dateAt;
    m_timeAt = s.timeAt;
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
    // Needed although the setters above already triggered some marking: a value equal to the one
    // shown emits no signal, yet its mark may have to appear or go.
    for (int i = 0; i < SettingFieldCount; ++i)
        ShowUnknown(SettingField(i), s.IsUnknown(SettingField(i)));
}

// Callers use the result without testing it, so a new SettingField needs its case here.
QWidget *SettingPage::ControlOf(SettingField field) const
{
    switch (field) {
        case SettingField::LampBeep: return m_lampBeepBox;
        case SettingField::ModalityBeep: return m_modalityBeepBox;
        case SettingField::CrashBeep: return m_crashBeepBox;
        case SettingField::Explorer: return m_explorerBox;
        case SettingField::AlarmHours: return m_alarmHoursField;
        case SettingField::AlarmMinutes: return m_alarmMinutesField;
        case SettingField::AlarmOn: return m_alarmOnBox;
        case SettingField::Day: return m_dayField;
        case SettingField::Month: return m_monthField;
        case SettingField::Year: return m_yearField;
        case SettingField::Hours: return m_hoursField;
        case SettingField::Minutes: return m_minutesField;
        case SettingField::Seconds: return m_secondsField;
    }
    return nullptr;
}

// A check box shows a missing answer by its third state, a number field by a mark. Once a number
// is known, its mark depends on whether the text fits the field's rule. NumberFieldOf can be
// dereferenced there because whatever is not a check box is a number field.
void SettingPage::ShowUnknown(SettingField field, bool unknown)
{
    QWidget *control = ControlOf(field);
    const QString problem
        = unknown ? QStringLiteral("No usable answer from the board to \"%1\"").arg(QueryFrameOf(field))
                  : QString();
    if (auto *box = qobject_cast<QCheckBox *>(control)) {
        // The third state says neither ticked nor not: the box's own tooltip
        // names the query.
        if (unknown) {
            box->setTristate(true);
            box->setCheckState(Qt::PartiallyChecked);
        } else if (box->isTristate()) {
            // With three states on, a click moves a partly ticked box to ticked. OperatorSet then
            // comes here, and from the next click on the box only switches between ticked and
            // unticked.
            box->setTristate(false);
        }
        box->setToolTip(problem);
        return;
    }
    if (unknown)
        MarkField(control, problem);
    else
        MarkNumberField(*NumberFieldOf(field));
}

// Called when the operator, or the Now button, gives a field its value: that value no longer
// depends on the board's answer. With the bits 101 set and the field's bit 001, 100 remains, so
// the other missing answer stays marked.
void SettingPage::OperatorSet(SettingField field)
{
    m_unknown = std::uint16_t(m_unknown & ~BoardSettings::Bit(field));
    const SettingGroup group = GroupOf(field);
    // An edited day, month or year no longer belongs to the instant stored for the date, so that
    // instant is dropped; the one for the time stays, and the other way round.
    if (group == SettingGroup::Date)
        m_dateAt.reset();
    if (group == SettingGroup::Time)
        m_timeAt.reset();
    ShowUnknown(field, false);
}

// Filling the tab with answers enables Apply, so the button's state is kept beforehand for
// ShowOutcome to put back if the read fails. The local settings are not used after the call: the
// tab gets its new values through the BoardSettingsRead signal.
void SettingPage::SettingsReadBack()
{
    // With the line closed the controller does nothing at all.
    m_applyBeforeReadBack = m_applyButton->isEnabled();
    BoardSettings settings = Contents();
    m_controller.ReadBack(settings);
}

// The settings are gathered once, so the values that pass the checks are the very ones handed to
// the controller. Missing answers are checked before the texts, so one attempt gives at most one
// of these two messages.
void SettingPage::SettingsApply()
{
    if (!m_controller.IsOpen())
        return;
    // A value the board gave no answer for, and the operator has not set, is
    // never written; nor is a field that would break the board's eight-character
    // framing. Either stops Apply before anything is sent.
    const BoardSettings contents = Contents();
    if (contents.AnyUnknown()) {
        InfoBox(this,
                QStringLiteral("Could not update the system (no answer from the board for %1)")
                    .arg(GroupNames(UnknownGroups(contents))),
                QString::fromLatin1(FailureTitle));
        // Focus goes to the first unknown setting in the order of SettingField, while the message
        // names all the groups concerned.
        for (int i = 0; i < SettingFieldCount; ++i) {
            if (contents.IsUnknown(SettingField(i))) {
                ControlOf(SettingField(i))->setFocus(Qt::OtherFocusReason);
                break;
            }
        }
        return;
    }
    // Only the first field that breaks a frame is reported; after correcting it, the operator
    // learns of the next one at the next Apply.
    if (const auto broken = FirstFrameBreak(contents)) {
        QLineEdit *widget = NumberFieldWidget(*broken);
        const QString reason = FrameBreak(*broken, widget->text());
        MarkField(widget, reason);
        InfoBox(this, QStringLiteral("Could not update the system (%1)").arg(reason),
                QString::fromLatin1(FailureTitle));
        widget->setFocus(Qt::OtherFocusReason);
        return;
    }
    m_controller.Apply(contents);
}

// Decides the state of Apply after each kind of sequence. It has to run after ShowContents, whose
// changes to the controls enable the button.
void SettingPage::ShowOutcome(const Outcome &outcome)
{
    // A closing window stopped it: nothing to say, nothing to change.
    if (outcome.ending == Ending::StoppedUntold)
        return;
    switch (outcome.sequence) {
        case Sequence::ReadBack:
            // The tab now equals what the board holds, so nothing is left to write.
            if (outcome.Succeeded()) {
                m_applyButton->setEnabled(false);
                return;
            }
            // The tab now holds a mix of the board's values and earlier ones: leave
            // Apply as it was and say why the read stopped.
            m_applyButton->setEnabled(m_applyBeforeReadBack);
            InfoBox(
                this,
                QStringLiteral("Could not read the board's settings (%1)").arg(m_controller.Reason(outcome)),
                QString::fromLatin1(FailureTitle));
            return;
        case Sequence::Apply:
            if (!outcome.Succeeded()) {
                // Not all frames reached the board, or it did not keep them: no
                // success notice. After a refusal the tab shows what the board
                // holds, with nothing pending; otherwise Apply stays enabled so
                // that the operator can try again.
                InfoBox(this,
                        QStringLiteral("Could not update the system (%1)").arg(m_controller.Reason(outcome)),
                        QString::fromLatin1(FailureTitle));
                // Not succeeded, yet with code Ok and not stopped, means the board refused. A line
                // error or an Esc fails this test and leaves the button alone.
                if (outcome.code == SerialCode::Ok && !outcome.WasStopped())
                    m_applyButton->setEnabled(false);
                return;
            }
            InfoBox(this, QStringLiteral("System has been updated!"), QString::fromLatin1(NoticeTitle));
            m_applyButton->setEnabled(false);
            return;
        case Sequence::Connect:
            // Once the board has been greeted.
            if (outcome.Succeeded())
                m_applyButton->setEnabled(true);
            return;
        // If Apply was enabled before the loss, it comes back. If it was disabled but a field was
        // edited while the line was down, that edit has already enabled it, and it stays so.
        case Sequence::Reconnect:
            // Not a Connect: Apply is as it was before the loss, or as an edit
            // meanwhile made it.
            if (outcome.Succeeded())
                m_applyButton->setEnabled(m_applyButton->isEnabled() || m_applyBeforeLoss);
            return;
        case Sequence::Disconnect:
            if (outcome.Succeeded())
                m_applyButton->setEnabled(false);
            return;
        default: return;
    }
}

// The state is read before the button is disabled; the other way round, the reconnect would find
// false every time.
void SettingPage::LineStateReaction(LineState state)
{
    // A line that hung up is closed as Disconnect closes it; a reconnect puts back
    // what Apply was.
    if (state == LineState::Lost) {
        m_applyBeforeLoss = m_applyButton->isEnabled();
        m_applyButton->setEnabled(false);
    }
}

// OperatorSet is called by hand because setText does not emit textEdited. It also resets m_dateAt
// and m_timeAt, so they are assigned last.
void SettingPage::SetClockNowReaction()
{
    // Each field's own reactions run, so Apply becomes enabled. The fields then
    // hold this computer's clock, which runs on until Apply writes it.
    const auto steadyNow = std::chrono::steady_clock::now();
    // Both clocks are read back to back so that they describe the same moment. At 12:30:45.700 the
    // fields get 12, 30 and 45, and the stored instant lies 700 ms before steadyNow. The steady
    // clock does not jump when the computer's time is set.
    const QDateTime now = QDateTime::currentDateTime();
    for (const SettingField field : {SettingField::Day, SettingField::Month, SettingField::Year,
                                     SettingField::Hours, SettingField::Minutes, SettingField::Seconds})
        OperatorSet(field);
    // Each pattern gives two digits with a leading zero: 5 March 2031 becomes 05, 03 and 31.
    m_dayField->setText(now.toString(QStringLiteral("dd")));
    m_monthField->setText(now.toString(QStringLiteral("MM")));
    m_yearField->setText(now.toString(QStringLiteral("yy")));
    m_hoursField->setText(now.toString(QStringLiteral("HH")));
    m_minutesField->setText(now.toString(QStringLiteral("mm")));
    m_secondsField->setText(now.toString(QStringLiteral("ss")));
    // The fields hold the whole second: it began the milliseconds ago the clock shows.
    m_dateAt = m_timeAt = steadyNow - std::chrono::milliseconds(now.time().msec());
}

void SettingPage::EnableApplyReaction()
{
    m_applyButton->setEnabled(true);
}

// The same widgets as in ControlOf, reached by NumberField; the two switches have to agree.
QLineEdit *SettingPage::NumberFieldWidget(NumberField field) const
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

// A field without an answer keeps the mark that says so, whatever its text. Otherwise a text that
// fits passes an empty message, and one that does not passes the field's rule.
void SettingPage::MarkNumberField(NumberField field)
{
    QLineEdit *widget = NumberFieldWidget(field);
    if (m_unknown & BoardSettings::Bit(SettingFieldOf(field)))
        return;
    MarkField(widget, FieldTextFits(field, widget->text()) ? QString() : FieldRule(field));
}

void SettingPage::ClearForStartUp()
{
    for (QLineEdit *field : {m_dayField, m_monthField, m_yearField, m_hoursField, m_minutesField,
                             m_secondsField, m_alarmHoursField, m_alarmMinutesField}) {
        // Blocked signals keep clear() from enabling Apply and from marking the empty fields as
        // wrong. The block ends with each pass of the loop. The check boxes are left as they are.
        const QSignalBlocker block(field);
        field->clear();
    }
    m_unknown = 0;
    m_dateAt.reset();
    m_timeAt.reset();
    m_applyButton->setEnabled(false);
}
