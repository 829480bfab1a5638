/*
 * Builds a small fixed-size dialog and keeps at most one of it open through ShowAboutBox(). That
 * function looks at a static guarded pointer, creates a dialog when the pointer is null, then
 * shows or raises it and activates it. Closing deletes the dialog, which sets the pointer back to
 * null, so the next call builds a new one.
 */
#include "app/AboutBox.h"

#include "app/Controls.h"

#include <QGroupBox>
#include <QPointer>
#include <QPushButton>

namespace {

// CustomizeWindowHint turns off the default title-bar hints, so just the ones listed here are
// requested: no minimise or maximise button.
constexpr Qt::WindowFlags AboutBoxFlags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                                          | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;

// The client area, and where it appears on the screen.
constexpr QRect ClientArea = TwipsRect(5130, 3075, 5655, 3630);

// The one box open now, if any.
QPointer<Form2> &OpenAboutBox()
{
    static QPointer<Form2> box;
    return box;
}

}  // namespace

Form2::Form2(QWidget *parent) : QDialog(parent, AboutBoxFlags)
{
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("About"));
    setFont(DialogFont());
    setSizeGripEnabled(false);

    // Both containers leave topTwips at 0, so positions count from the parent's own top edge:
    // Label1 at (1560, 300) twips lands on pixel (104, 20) of Frame1.
    const Container client{this};
    const Container frame1{MakeFrame(client, "Frame1", "", 60, 60, 5535, 2715)};
    MakeLabel(frame1, "Label1", "Vantrelo Software Controller", 1560, 300, 3015, 375);
    MakeLabel(frame1, "Label2", "Version : 1.1", 2280, 600, 1875, 375);
    MakeLabel(frame1, "Label4", "Copyright (C) 2026 Vantrelo", 1200, 900, 3375, 315);
    MakeRule(frame1, "Line1", 240, 1260, 5280, 2);
    MakeLabel(frame1, "Label3", "Written by the Vantrelo team", 180, 1620, 2955, 315);
    MakeLabel(frame1, "Label5", "For any update take a look on :", 180, 2040, 2775, 315);
    MakeLabel(frame1, "Label6", "www.vantrelo.example", 2940, 2040, 2295, 375, BoldFont(), Colours::Blue);

    const Container frame2{MakeFrame(client, "Frame2", "", 60, 2820, 5535, 735)};
    QPushButton *command1 = MakeButton(frame2, "Command1", "&OK", 2160, 240, 1215, 375);
    command1->setDefault(true);
    connect(command1, &QPushButton::clicked, this, &QWidget::close);
    command1->setFocus();

    setFixedSize(ClientArea.size());
    setGeometry(ClientArea);
}

void ShowAboutBox()
{
    QPointer<Form2> &box = OpenAboutBox();
    if (!box) {
        // A window of its own, not owned by the main window: it outlives it when the
        // main window closes first.
        box = new Form2;
        // Without this attribute close() would merely hide the box, and the pointer would stay
        // set.
        box->setAttribute(Qt::WA_DeleteOnClose);
    }
    if (box->isVisible())
        box->raise();
    else
        box->show();
    box->activateWindow();
}
