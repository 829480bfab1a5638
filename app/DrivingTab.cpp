// The "Driving" tab's reactions: entering the tab and the five motion buttons.
#include "app/BusyCursor.h"
#include "app/Form1.h"
#include "app/InfoBox.h"
#include "device/Frames.h"
#include "device/Motion.h"
#include "serial/Latin1.h"

#include <QSlider>
#include <QToolTip>

// Opens the line on demand, sends one frame and pauses; the board's answer is
// left to the receive poll. A failure ends the step and is reported in Italian,
// as the driving controls always have.
void Form1::SendDrivingFrame(const std::string &frame)
{
    const SerialCode code = [&] {
        if (const SerialCode c = EnsurePortOpen(); c != SerialCode::Ok)
            return ReportOpenFailure(c) ? SerialCode::Ok : c;
        BusyCursor busy;
        return SendFrameAndPause(m_line, frame, m_delayFactor);
    }();
    ReportFailure(this, code,
                  {{SerialCode::PortAlreadyOpen, "La porta selezionata è gia aperta"},
                   {SerialCode::SettingsRefused,
                    "Il sistema non supporta alcune impostazioni, comunicazione bloccata"}});
}

void Form1::DrivingTabEntry()
{
    SendDrivingFrame(Frames::DrivingTab);
}

void Form1::MotionButtonReaction(char letter)
{
    SendDrivingFrame(Latin1Bytes(MotionFrame(letter, m_speedSlider->value())));
}

void Form1::ShowSpeedReaction()
{
    const QString text = QStringLiteral("Speed %1").arg(m_speedSlider->value());
    m_speedSlider->setToolTip(text);
    // While the operator drags or steps it, the value shows beside the handle.
    if (m_speedSlider->isSliderDown() || m_speedSlider->hasFocus())
        QToolTip::showText(m_speedSlider->mapToGlobal(QPoint(0, -m_speedSlider->height() / 2)), text,
                           m_speedSlider);
}
