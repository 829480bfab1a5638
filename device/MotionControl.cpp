#include "device/MotionControl.h"

#include "app/Form1.h"
#include "app/InfoBox.h"
#include "device/BusyCursor.h"
#include "device/Frames.h"
#include "device/Pacing.h"
#include "serial/ConnectionControl.h"
#include "serial/Latin1.h"

#include <QSlider>

namespace {

// Opens the line on demand, sends one frame and pauses; the board's answer is
// left to the receive poll. A failure ends the step and is reported in Italian,
// as the driving controls always have.
template <typename BuildFrame>
void SendDrivingFrame(Form1 &form, BuildFrame buildFrame)
{
    const SerialCode code = [&] {
        if (const SerialCode c = EnsurePortOpen(form))
            return c;
        const QString frame = buildFrame();
        if (const SerialCode c = form.MSComm1.SetOutput(Latin1Bytes(frame)))
            return c;
        BusyCursor busy;
        PacingDelay(form.MSComm1);
        return SerialCodes::Ok;
    }();
    ReportFailure(&form, code,
                  {{SerialCodes::PortAlreadyOpen, "La porta selezionata è gia aperta"},
                   {SerialCodes::SettingsRefused,
                    "Il sistema non supporta alcune impostazioni, comunicazione bloccata"}});
}

} // namespace

void DrivingTabEntry(Form1 &form)
{
    SendDrivingFrame(form, [] { return QString::fromLatin1(Frames::DrivingTab); });
}

void MotionButtonReaction(Form1 &form, char letter)
{
    SendDrivingFrame(form, [&form, letter] { return MotionFrame(letter, form.Slider1->value()); });
}
