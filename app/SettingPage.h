#pragma once

#include "app/TabPage.h"
#include "device/BoardSettings.h"
#include "device/SettingsCheck.h"

#include <cstdint>
#include <optional>

class QCheckBox;
class QLineEdit;
class QPushButton;
enum class LineState;
struct Outcome;

// The "Setting" tab: the board's four behaviour flags, its alarm, date and time.
// Coming to it with the line open reads them from the board; Apply (Command1)
// writes them back. The page keeps the rules of the Apply button: any edit enables
// it, Connect enables it, Disconnect, a lost line, a read-back and an Apply that
// went through disable it; the lost line's reconnect puts it back as it was.
class SettingPage : public TabPage {
    Q_OBJECT
public:
    explicit SettingPage(BoardController &controller, QWidget *parent = nullptr);

    void SettingsReadBack();
    void EnableApplyReaction();
    void SettingsApply();
    // "Now": the date and time fields from the computer's clock.
    void SetClockNowReaction();
    // The start-up state: the alarm, date and time fields empty, Apply disabled, with
    // no reaction run on the way.
    void ClearForStartUp();

    void Entered() override { SettingsReadBack(); }

    QCheckBox *LampBeepBox() const { return m_lampBeepBox; }
    QCheckBox *ModalityBeepBox() const { return m_modalityBeepBox; }
    QCheckBox *CrashBeepBox() const { return m_crashBeepBox; }
    QCheckBox *ExplorerBox() const { return m_explorerBox; }
    QCheckBox *AlarmOnBox() const { return m_alarmOnBox; }
    QLineEdit *NumberFieldWidget(NumberField field) const;
    QPushButton *ApplyButton() const { return m_applyButton; }
    QPushButton *NowButton() const { return m_nowButton; }

private:
    void BuildControls();
    // The tab's fields as a plain value, and back. A value the board gave no
    // usable answer for shows as unknown: a box in its third state, an empty
    // field marked, the query in the tooltip, until the operator sets it.
    BoardSettings Contents() const;
    void ShowContents(const BoardSettings &settings);
    QWidget *ControlOf(SettingField field) const;
    void ShowUnknown(SettingField field, bool unknown);
    // The operator set the field: it is no longer unknown, and a date or time
    // typed no longer runs on as a clock.
    void OperatorSet(SettingField field);
    // Marks the field while it is unknown, or while its text is not what the board takes.
    void MarkNumberField(NumberField field);
    void ShowOutcome(const Outcome &outcome);
    void LineStateReaction(LineState state);

    QCheckBox *m_explorerBox = nullptr;
    QCheckBox *m_lampBeepBox = nullptr;
    QCheckBox *m_modalityBeepBox = nullptr;
    QCheckBox *m_crashBeepBox = nullptr;
    QCheckBox *m_alarmOnBox = nullptr;
    QLineEdit *m_dayField = nullptr;
    QLineEdit *m_monthField = nullptr;
    QLineEdit *m_yearField = nullptr;
    QLineEdit *m_hoursField = nullptr;
    QLineEdit *m_minutesField = nullptr;
    QLineEdit *m_secondsField = nullptr;
    QLineEdit *m_alarmHoursField = nullptr;
    QLineEdit *m_alarmMinutesField = nullptr;
    QPushButton *m_applyButton = nullptr;
    QPushButton *m_nowButton = nullptr;
    // Whether Apply was enabled when the read-back began: a read-back that stops
    // early leaves it so.
    bool m_applyBeforeReadBack = false;
    // Whether Apply was enabled when the line was lost.
    bool m_applyBeforeLoss = false;
    // What is unknown, and the moments the date and time held a running clock.
    std::uint16_t m_unknown = 0;
    std::optional<BoardSettings::Instant> m_dateAt;
    std::optional<BoardSettings::Instant> m_timeAt;
};
