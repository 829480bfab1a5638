/*
 * Builds the driving tab and turns its clicks into controller calls. A click passes its letter and
 * the slider's current value on, and entering the tab starts a sequence of its own. The result is
 * not read from those calls: it comes back through the controller's SequenceFinished signal, where
 * ReportDrivingFailure picks out the two kinds of sequence it answers for. Moving the slider only
 * updates the shown value.
 */
#include "app/DrivingPage.h"

#include "app/InfoBox.h"
#include "device/BoardController.h"

#include <QFrame>
#include <QGroupBox>
#include <QPushButton>
#include <QSlider>
#include <QToolTip>

DrivingPage::DrivingPage(BoardController &controller, QWidget *parent) : TabPage(controller, parent)
{
    const Container frame1{MakeFrame(Area(), "Frame1", "Motion Commands", 120, 480, 5310, 7755)};
    m_picture = Make<QFrame>(frame1, "Picture1", 120, 300, 5055, 3375);
    m_picture->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    // A QFrame takes no focus by default, so the main window's Tab order, which lists this frame,
    // would skip it.
    m_picture->setFocusPolicy(Qt::StrongFocus);
    // Needed for the white Window colour set below to be painted.
    m_picture->setAutoFillBackground(true);
    QPalette white = m_picture->palette();
    white.setColor(QPalette::Window, Colours::White);
    m_picture->setPalette(white);
    MakeLabel(Container{m_picture}, "Label13", "Soon or later a video will come...", 1020, 1500, 3075, 675);

    // The motion buttons form a cross around "S".
    m_forwardButton = MakeButton(frame1, "Command2", "F", 2400, 4680, 495, 495);
    // Neighbours in the cross are 600 apart and each button is 495 wide, which leaves gaps of 105:
    // L at 1800, S at 2400, R at 3000.
    m_leftButton = MakeButton(frame1, "Command5", "L", 1800, 5280, 495, 495);
    m_stopButton = MakeButton(frame1, "Command6", "S", 2400, 5280, 495, 495);
    m_rightButton = MakeButton(frame1, "Command4", "R", 3000, 5280, 495, 495);
    m_backButton = MakeButton(frame1, "Command7", "B", 2400, 5880, 495, 495);
    MakeLabel(frame1, "Label9", "Min Speed", 180, 6540, 1155, 375);
    MakeLabel(frame1, "Label8", "Max Speed", 4020, 6480, 1155, 375, BoldFont(), Colours::Red);

    // 0 to 9 keep every motion frame eight characters long.
    m_speedSlider = Make<QSlider>(frame1, "Slider1", 840, 6840, 3435, 675);
    m_speedSlider->setOrientation(Qt::Horizontal);
    m_speedSlider->setRange(0, 9);
    m_speedSlider->setSingleStep(1);
    m_speedSlider->setPageStep(1);
    m_speedSlider->setTickPosition(QSlider::TicksBelow);
    m_speedSlider->setTickInterval(1);
    m_speedSlider->setValue(5);
    SetLook(m_speedSlider, DialogFont());

    connect(m_speedSlider, &QSlider::valueChanged, this, [this] { ShowSpeedReaction(); });
    const std::pair<QPushButton *, char> motionButtons[] = {{m_forwardButton, 'F'},
                                                            {m_leftButton, 'L'},
                                                            {m_stopButton, 'S'},
                                                            {m_rightButton, 'R'},
                                                            {m_backButton, 'B'}};
    // The letter is copied into each lambda, which outlives the loop and its array.
    for (const auto &[button, letter] : motionButtons)
        connect(button, &QPushButton::clicked, this,
                [this, letter = letter] { MotionButtonReaction(letter); });
    connect(&m_controller, &BoardController::SequenceFinished, this, &DrivingPage::ReportDrivingFailure);
    // The value was set before the signal was connected, so the first tooltip, "Speed 5", needs
    // this call.
    ShowSpeedReaction();
}

void DrivingPage::DrivingTabEntry()
{
    m_controller.EnterDriving();
}

void DrivingPage::MotionButtonReaction(char letter)
{
    // The speed is read at the click; a later move of the slider counts from the next click on.
    m_controller.Drive(letter, m_speedSlider->value());
}

void DrivingPage::ReportDrivingFailure(const Outcome &outcome)
{
    // The driving controls have always said it in Italian.
    if (outcome.sequence != Sequence::DrivingEntry && outcome.sequence != Sequence::Motion)
        return;
    const QString what = QStringLiteral("drive the board");
    // This comes first because a stopped sequence must not reach the failure texts below, even
    // when ReportStopped showed nothing.
    if (ReportStopped(this, m_controller, outcome, what))
        return;
    ReportOutcome(this, m_controller, outcome,
                  {{SerialCode::PortAlreadyOpen, "La porta selezionata è gia aperta"},
                   {SerialCode::SettingsRefused,
                    "Il sistema non supporta alcune impostazioni, comunicazione bloccata"}},
                  what);
}

void DrivingPage::ShowSpeedReaction()
{
    const QString text = QStringLiteral("Speed %1").arg(m_speedSlider->value());
    m_speedSlider->setToolTip(text);
    // While the operator drags or steps it, the value shows beside the handle.
    if (m_speedSlider->isSliderDown() || m_speedSlider->hasFocus())
        QToolTip::showText(m_speedSlider->mapToGlobal(QPoint(0, -m_speedSlider->height() / 2)), text,
                           m_speedSlider);
}
