#pragma once

#include "app/Form1.h"
#include "app/receivelog/ReceiveLog.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <QTimer>

// The main window's controls by what they are to the operator and the board,
// found by their fixed object names (the first word of each comment).
struct FormControls {
    explicit FormControls(const Form1 &form);

    QTimer *pollTimer;  // Timer1: the receive poll
    QTabWidget *tabs;  // SSTab1: Commands, Driving, Setting, RS232

    // Under the tabs.
    QLineEdit *connectionStatus;  // Text2
    QLineEdit *lineStatus;  // Text3: the port and its line settings

    // "Commands"
    QLineEdit *commandEntry;  // Text1
    ReceiveLog *receiveLog;  // Text5

    // "Driving": the motion buttons by their letters F, R, L, S, B, and the speed.
    QPushButton *forwardButton;  // Command2
    QPushButton *rightButton;  // Command4
    QPushButton *leftButton;  // Command5
    QPushButton *stopButton;  // Command6
    QPushButton *backButton;  // Command7
    QSlider *speedSlider;  // Slider1

    // "Setting": the board's four behaviour flags (addresses 0050 to 0053), its
    // alarm (0100, 0101, and 0102 for on or off), date and time.
    QCheckBox *lampFlag;  // Check2: a beep when Lamp Service turns the lamps on or off
    QCheckBox *modalityFlag;  // Check3: a beep when the modality changes
    QCheckBox *crashFlag;  // Check4: a beep at a frontal crash
    QCheckBox *explorerFlag;  // Check1: Explorer after the alarm clock
    QLineEdit *alarmHour;  // Text12
    QLineEdit *alarmMinute;  // Text13
    QCheckBox *alarmOnFlag;  // Check5
    QLineEdit *dateDay;  // Text6
    QLineEdit *dateMonth;  // Text7
    QLineEdit *dateYear;  // Text8
    QLineEdit *timeHour;  // Text9
    QLineEdit *timeMinute;  // Text10
    QLineEdit *timeSecond;  // Text11
    QPushButton *applyButton;  // Command1

    // "RS232": the port, its line settings and the pacing factor.
    QComboBox *portField;  // Combo2
    QComboBox *baudField;  // Combo1
    QComboBox *handshakingField;  // Combo5: its first letter is the parity
    QComboBox *formatField;  // Combo3: data bits
    QComboBox *stopBitsField;  // Combo4
    QLineEdit *delayField;  // Text4: "Delay Time"

    // Menus and their items.
    QMenu *fileMenu;  // File
    QMenu *settingMenu;  // Setting
    QMenu *helpMenu;  // Help
    QAction *exitAction;  // Exit
    QAction *connectAction;  // Connect
    QAction *disconnectAction;  // Disconnect
    QAction *menuSeparator;  // Space1
    QAction *clearLogAction;  // Clear
    QAction *aboutAction;  // About
};

inline FormControls Ui(const Form1 &form)
{
    return FormControls(form);
}

// The port field and the four line fields by the name a table row gives them:
// "port", "baud", "handshaking", "format", "stop".
QComboBox *LineFieldNamed(const Form1 &form, const QString &name);
