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

// The main window's controls found by their object names, as a test reaches them.
struct FormControls {
    explicit FormControls(const Form1 &form);

    QTimer *Timer1;
    QTabWidget *SSTab1;
    QLineEdit *Text1, *Text2, *Text3, *Text4, *Text6, *Text7, *Text8, *Text9, *Text10, *Text11, *Text12,
        *Text13;
    ReceiveLog *Text5;
    QPushButton *Command1, *Command2, *Command4, *Command5, *Command6, *Command7;
    QSlider *Slider1;
    QCheckBox *Check1, *Check2, *Check3, *Check4, *Check5;
    QComboBox *Combo1, *Combo2, *Combo3, *Combo4, *Combo5;
    QMenu *File, *Setting, *Help;
    QAction *Exit, *Connect, *Disconnect, *Space1, *Clear, *About;
};

inline FormControls Ui(const Form1 &form)
{
    return FormControls(form);
}
