#pragma once

#include "serial/SerialPort.h"

#include <QMainWindow>

class CommandHistory;
class QAction;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QMenu;
class QPushButton;
class QSlider;
class QTabWidget;
class QTimer;
class ReceiveLog;

// The main window. It builds the controls, owns the serial component and the
// 10 ms timer, and binds each control's event to its reaction; the reactions
// themselves live beside the concern they serve and reach the controls by name.
class Form1 : public QMainWindow {
    Q_OBJECT
public:
    explicit Form1(QWidget *parent = nullptr);
    ~Form1() override;

    // The one serial component, for the window's whole life.
    SerialPort MSComm1;

    QTimer *Timer1 = nullptr;
    QTabWidget *SSTab1 = nullptr;

    // Status lines under the tabs.
    QLineEdit *Text2 = nullptr;   // connection
    QLineEdit *Text3 = nullptr;   // line settings

    // "Commands"
    QLineEdit *Text1 = nullptr;   // command entry
    ReceiveLog *Text5 = nullptr;  // receive log
    CommandHistory *History = nullptr;  // Up and Down in Text1

    // "Driving"
    QPushButton *Command2 = nullptr;  // F
    QPushButton *Command4 = nullptr;  // R
    QPushButton *Command5 = nullptr;  // L
    QPushButton *Command6 = nullptr;  // S
    QPushButton *Command7 = nullptr;  // B
    QSlider *Slider1 = nullptr;

    // "Setting"
    QCheckBox *Check1 = nullptr;
    QCheckBox *Check2 = nullptr;
    QCheckBox *Check3 = nullptr;
    QCheckBox *Check4 = nullptr;
    QCheckBox *Check5 = nullptr;
    QLineEdit *Text6 = nullptr;   // date
    QLineEdit *Text7 = nullptr;
    QLineEdit *Text8 = nullptr;
    QLineEdit *Text9 = nullptr;   // time
    QLineEdit *Text10 = nullptr;
    QLineEdit *Text11 = nullptr;
    QLineEdit *Text12 = nullptr;  // alarm
    QLineEdit *Text13 = nullptr;
    QPushButton *Command1 = nullptr;  // Apply

    // "RS232"
    QComboBox *Combo1 = nullptr;  // baud rate
    QComboBox *Combo2 = nullptr;  // port
    QComboBox *Combo3 = nullptr;  // format (data bits)
    QComboBox *Combo4 = nullptr;  // stop bits
    QComboBox *Combo5 = nullptr;  // handshaking (first character: parity)
    QLineEdit *Text4 = nullptr;   // delay time

    // Menus
    QMenu *File = nullptr;
    QMenu *Setting = nullptr;
    QMenu *Help = nullptr;
    QAction *Exit = nullptr;
    QAction *Connect = nullptr;
    QAction *Disconnect = nullptr;
    QAction *Space1 = nullptr;
    QAction *Clear = nullptr;
    QAction *About = nullptr;

protected:
    bool event(QEvent *event) override;          // activation: focus to the command entry
    void closeEvent(QCloseEvent *event) override; // the settings are saved, the line closed
    bool eventFilter(QObject *watched, QEvent *event) override; // key presses of Text1

private:
    void buildControls();
    void wireReactions();
};
