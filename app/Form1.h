#pragma once

#include "device/BoardSettings.h"
#include "device/ReceivePoll.h"
#include "device/SettingsCheck.h"
#include "serial/SerialCodes.h"
#include "serial/SerialPort.h"

#include <QMainWindow>

#include <cstdint>
#include <string_view>

class CommandHistory;
class LineWatch;
class QAction;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QMenu;
class QPushButton;
class QSlider;
class QTimer;
class ReceiveLog;
class TabControl;

// The main window. It builds the controls, owns the serial component, the pacing
// factor and the 10 ms timer, and binds each control's event to its reaction.
// The reactions are the window's own procedures, one file per tab beside this one
// (CommandsTab, DrivingTab, SettingTab, Rs232Tab, Connection, SettingsLoadSave):
// each reads the controls it needs, calls the core, and writes the result back.
// The controls keep their classic names as Qt object names, which accessibility
// and the tests use to find them.
class Form1 : public QMainWindow {
    Q_OBJECT
public:
    explicit Form1(QWidget *parent = nullptr);
    ~Form1() override;

    // The one serial component, for the window's whole life.
    SerialPort &MSComm1() { return m_line; }
    const SerialPort &MSComm1() const { return m_line; }
    // The pacing factor in force: 0 from creation until the settings are loaded.
    std::int32_t DelayFactor() const { return m_delayFactor; }

    // Start-up and closing (SettingsLoadSave.cpp).
    void LoadSettings();
    void SaveSettings();

    // Connection (Connection.cpp).
    void ConnectReaction();
    void DisconnectReaction();
    // Opens the port when it is closed, then shows the connected status. Sends nothing.
    SerialCode EnsurePortOpen();
    QString ConnectedStatusText() const;
    QString DisconnectedStatusText() const;
    // The open line hung up: closed as Disconnect closes it, and waited for.
    void LineLostReaction();
    // The lost line's device is back: reconnects as Connect does, quietly.
    void DeviceBackReaction();

    // "Commands" (CommandsTab.cpp).
    void CommandEntryReaction(int keyCode);
    // What the tick's take found; Nothing once a hung-up line is closed.
    PollTake ReceivePoll();
    void ClearLogReaction();

    // "Driving" (DrivingTab.cpp).
    void DrivingTabEntry();
    void MotionButtonReaction(char letter);
    // The speed slider shows its value while it moves and in its tooltip.
    void ShowSpeedReaction();

    // "Setting" (SettingTab.cpp).
    void SettingsReadBack();
    void EnableApplyReaction();
    void SettingsApply();
    // "Now": the date and time fields from the computer's clock.
    void SetClockNowReaction();

    // "RS232" (Rs232Tab.cpp).
    void PortFieldReaction();
    void LineFieldReaction();
    void DelayFieldReaction();
    QString ComposeLineSettings() const;
    void UpdatePortFieldTooltip();
    // The Delay Time field's tooltip tells how long one pause lasts now.
    void UpdateDelayFieldTooltip();

    // Tab dispatch (TabDispatch.cpp).
    void TabSelectReaction(int index);

protected:
    bool event(QEvent *event) override;  // activation: focus to the command entry
    void closeEvent(QCloseEvent *event) override;  // the settings are saved, the line closed
    bool eventFilter(QObject *watched, QEvent *event) override;  // key presses of the entry

private:
    void BuildControls();
    void WireReactions();

    // The Setting tab's fields as a plain value, and back.
    BoardSettings SettingTabContents() const;
    void ShowSettingTabContents(const BoardSettings &settings);
    QLineEdit *NumberFieldWidget(NumberField field) const;
    // Marks the field while its text would not fit a frame.
    void MarkNumberField(NumberField field);
    // Sends one Driving-tab frame, opening the line on demand; reports failures.
    void SendDrivingFrame(const std::string &frame);
    // Bytes into the receive log, exactly as taken.
    void AppendToLog(std::string_view bytes);
    // Opens the line unless the line fields hold settings the line cannot take;
    // starts watching it once open.
    SerialCode OpenLine();
    // Tells the operator why an open failed, unless the code is one a reaction has
    // its own words for; returns whether it told.
    bool ReportOpenFailure(SerialCode code);
    // Marks the line fields whose texts the line cannot take.
    void MarkLineFields();

    SerialPort m_line;
    // The line fields hold settings the line refused: no open until they change.
    bool m_lineSettingsRefused = false;
    LineWatch *m_watch = nullptr;
    // The commands sent before, walked with Up and Down in the command entry.
    CommandHistory *m_history = nullptr;
    std::int32_t m_delayFactor = 0;
    QTimer *m_pollTimer = nullptr;
    TabControl *m_tabs = nullptr;

    // Status lines under the tabs.
    QLineEdit *m_connectionStatus = nullptr;
    QLineEdit *m_lineStatus = nullptr;

    // "Commands"
    QLineEdit *m_commandEntry = nullptr;
    ReceiveLog *m_receiveLog = nullptr;

    // "Driving"
    QPushButton *m_forwardButton = nullptr;
    QPushButton *m_rightButton = nullptr;
    QPushButton *m_leftButton = nullptr;
    QPushButton *m_stopButton = nullptr;
    QPushButton *m_backButton = nullptr;
    QSlider *m_speedSlider = nullptr;

    // "Setting"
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

    // "RS232"
    QComboBox *m_baudField = nullptr;
    QComboBox *m_portField = nullptr;
    QComboBox *m_formatField = nullptr;
    QComboBox *m_stopBitsField = nullptr;
    QComboBox *m_handshakingField = nullptr;
    QLineEdit *m_delayField = nullptr;

    // Menu items that have reactions.
    QAction *m_exitItem = nullptr;
    QAction *m_connectItem = nullptr;
    QAction *m_disconnectItem = nullptr;
    QAction *m_clearItem = nullptr;
    QAction *m_aboutItem = nullptr;
};
