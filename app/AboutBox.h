#pragma once

#include <QDialog>

// The About box: names the program and its version. Independent of the main
// window; created when shown, destroyed when closed.
class Form2 : public QDialog {
    Q_OBJECT
public:
    explicit Form2(QWidget *parent = nullptr);
};

// Shows the one About box, creating it afresh when none is open and bringing it to
// the front when it is; returns at once.
void ShowAboutBox();
