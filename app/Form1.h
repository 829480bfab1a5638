#pragma once

#include "app/CommandsPage.h"
#include "app/DrivingPage.h"
#include "app/Rs232Page.h"
#include "app/SettingPage.h"
#include "serial/SerialPort.h"

#include <QMainWindow>

#include <cstdint>

class BoardController;
class LineMenu;
class ModemStatusView;
class QAction;
class QLineEdit;
class QTabWidget;
class TabControl;
enum class LineState;
struct Outcome;

// The main window. It assembles the four tab pages, the status lines under them
// and the menus, and shows what the controller tells: the line's state in the
// status line, its outcomes in messages. The controller, a child of the window,
// owns the serial line and runs the board's sequences; each page owns its controls
// and their reactions. The controls keep their classic names as Qt object names,
// which accessibility and the tests use to find them.
class Form1 : public QMainWindow {
    Q_OBJECT
public:
    explicit Form1(QWidget *parent = nullptr);
    ~Form1() override;

    BoardController &Controller() const { return *m_controller; }
    // The controller's serial component and the pacing factor in force: 0 from
    // creation until the settings are loaded.
    SerialPort &MSComm1();
    const SerialPort &MSComm1() const;
    std::int32_t DelayFactor() const;

    QTabWidget *Tabs() const;
    CommandsPage &Commands() const { return *m_commands; }
    DrivingPage &Driving() const { return *m_driving; }
    SettingPage &Setting() const { return *m_setting; }
    Rs232Page &Rs232() const { return *m_rs232; }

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

protected:
    bool event(QEvent *event) override;  // activation: focus to the command entry
    // The settings are saved, the line closed; during a sequence the sequence is
    // stopped first and the window closes once it has.
    void closeEvent(QCloseEvent *event) override;

private:
    void BuildControls();
    void BuildMenus();
    void SetFocusOrder();
    void WireReactions();
    // The status line tells what the controller says of the line.
    void LineStateReaction(LineState state);
    void ReportConnectionFailure(const Outcome &outcome);

    BoardController *m_controller = nullptr;
    TabControl *m_tabs = nullptr;
    CommandsPage *m_commands = nullptr;
    DrivingPage *m_driving = nullptr;
    SettingPage *m_setting = nullptr;
    Rs232Page *m_rs232 = nullptr;

    // Status lines under the tabs.
    QLineEdit *m_connectionStatus = nullptr;
    QLineEdit *m_lineStatus = nullptr;
    // Shown in the connection status line while a lost line is waited for.
    QAction *m_lostLineMark = nullptr;

    // Menu items that have reactions.
    QAction *m_exitItem = nullptr;
    QAction *m_connectItem = nullptr;
    QAction *m_disconnectItem = nullptr;
    QAction *m_clearItem = nullptr;
    QAction *m_aboutItem = nullptr;
    // A close came while a sequence ran: the window closes when it has stopped.
    bool m_closeWhenStopped = false;

    // The modem lines: the Line menu's toggles and the status marks in the menu bar.
    LineMenu *m_lineMenu = nullptr;
    ModemStatusView *m_modemStatus = nullptr;

public:
    LineMenu &Line() const { return *m_lineMenu; }
    ModemStatusView &ModemStatusMarks() const { return *m_modemStatus; }
};
