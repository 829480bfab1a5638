#pragma once

#include "app/TabPage.h"

class QFrame;
class QPushButton;
class QSlider;
struct Outcome;

// The "Driving" tab: coming to it sends the Driving tab's frame, and each of the
// five motion buttons, laid out as a cross, a motion frame at the slider's speed.
// Both open the line on demand.
class DrivingPage : public TabPage {
    Q_OBJECT
public:
    explicit DrivingPage(BoardController &controller, QWidget *parent = nullptr);

    void DrivingTabEntry();
    void MotionButtonReaction(char letter);
    // The speed slider shows its value while it moves and in its tooltip.
    void ShowSpeedReaction();

    void Entered() override { DrivingTabEntry(); }

    QPushButton *ForwardButton() const { return m_forwardButton; }
    QPushButton *RightButton() const { return m_rightButton; }
    QPushButton *LeftButton() const { return m_leftButton; }
    QPushButton *StopButton() const { return m_stopButton; }
    QPushButton *BackButton() const { return m_backButton; }
    QSlider *SpeedSlider() const { return m_speedSlider; }
    QFrame *Picture() const { return m_picture; }

private:
    void ReportDrivingFailure(const Outcome &outcome);

    QFrame *m_picture = nullptr;
    QPushButton *m_forwardButton = nullptr;
    QPushButton *m_rightButton = nullptr;
    QPushButton *m_leftButton = nullptr;
    QPushButton *m_stopButton = nullptr;
    QPushButton *m_backButton = nullptr;
    QSlider *m_speedSlider = nullptr;
};
