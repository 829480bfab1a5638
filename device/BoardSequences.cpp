// The controller's sequences: connecting, opening on demand, the typed command,
// the Driving tab's frames, the read-back and Apply.
#include "device/BoardController.h"

#include "device/ApplyFrames.h"
#include "device/Frames.h"
#include "device/LineWatch.h"
#include "device/Motion.h"
#include "device/Terminal.h"
#include "serial/Latin1.h"

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>
#include <chrono>

namespace {

// The board counts whole seconds and the moments are known to a few milliseconds:
// its clock may stand a second either way of the one expected.
constexpr std::chrono::seconds MinimumClockSlack{2};

}  // namespace

bool BoardController::Begin(Sequence sequence)
{
    // No sequence starts inside another, whatever runs while one waits.
    if (m_running)
        return false;
    m_running = true;
    m_stop = Ending::Ran;
    m_line.SetStopping(false);
    // The operator's input is held while a sequence runs: its open and its writes
    // may wait on the event loop too, and a stop ends them.
    m_line.SetWaitsOnEventLoop(true);
    emit SequenceStarted(sequence);
    return true;
}

void BoardController::End()
{
    m_running = false;
    m_stop = Ending::Ran;
    m_line.SetStopping(false);
    m_line.SetWaitsOnEventLoop(false);
    // The poll took nothing meanwhile: one tick now takes what waits, or finds
    // nothing and rests until the next arrival. Without an event loop (the
    // command line) there is no poll.
    if (QCoreApplication::instance() && !m_pollTimer->isActive())
        m_pollTimer->start();
}

Outcome BoardController::Busy(Sequence sequence)
{
    return {sequence, SerialCode::Ok, false, {}, Ending::Busy};
}

Outcome BoardController::Finish(Sequence sequence, SerialCode code, bool atOpen)
{
    End();
    const Outcome outcome{sequence, code, atOpen && code != SerialCode::Ok, {}};
    emit SequenceFinished(outcome);
    return outcome;
}

Outcome BoardController::FinishStopped(Sequence sequence, int done, int steps)
{
    const Ending how = m_stop;
    End();
    const Outcome outcome{sequence, SerialCode::Ok, false, {}, how, done, steps};
    emit SequenceFinished(outcome);
    return outcome;
}

void BoardController::Stop(Ending how)
{
    if (!m_running || (how != Ending::Stopped && how != Ending::StoppedUntold))
        return;
    // A stop asked for quietly stays quiet when asked again aloud.
    if (m_stop != Ending::StoppedUntold)
        m_stop = how;
    m_line.SetStopping(true);
}

SerialCode BoardController::OpenLine()
{
    // Open already: the open itself says so (8005).
    if (m_line.PortOpen())
        return m_line.SetPortOpen(true);
    if (m_settingsRefused)
        return SerialCode::SettingsRefused;
    // What is opened is noted first and then opened as noted, so the two agree even
    // when the port map changes meanwhile.
    const PortIdentity identity
        = IdentifyPort(m_line.CommPort(), QString::fromLocal8Bit(m_line.DevicePath().c_str()));
    const SerialCode code = m_line.OpenAt(identity.device.toLocal8Bit().toStdString());
    if (code == SerialCode::Ok) {
        m_opened = identity;
        m_watch->Stop();
    }
    return code;
}

SerialCode BoardController::OpenOnDemand()
{
    if (!m_line.PortOpen()) {
        const SerialCode code = OpenLine();
        if (code != SerialCode::Ok)
            return code;
    }
    emit LineStateChanged(LineState::Connected);
    return SerialCode::Ok;
}

Outcome BoardController::Connect()
{
    if (!Begin(Sequence::Connect))
        return Busy(Sequence::Connect);
    const SerialCode opened = OpenLine();
    // Stopped while the open waited: it gave up, nothing stays open.
    if (opened != SerialCode::Ok && m_stop != Ending::Ran)
        return FinishStopped(Sequence::Connect, 0, 1);
    if (opened != SerialCode::Ok)
        return Finish(Sequence::Connect, opened, true);
    emit LineStateChanged(LineState::Connected);
    if (m_stop != Ending::Ran)
        return FinishStopped(Sequence::Connect, 0, 1);
    // No pause and no read: the board's greeting reaches the log through the poll.
    const SerialCode greeted = m_line.SetOutput(Frames::Connect);
    if (greeted == SerialCode::Ok)
        emit SequenceProgress(Sequence::Connect, 1, 1);
    else if (m_stop != Ending::Ran)
        return FinishStopped(Sequence::Connect, 0, 1);
    return Finish(Sequence::Connect, greeted);
}

Outcome BoardController::Disconnect()
{
    // After a loss the controller closed the line itself: Disconnect then only
    // stops waiting for the device.
    if (m_running)
        return Busy(Sequence::Disconnect);
    if (m_watch->IsWaiting() && !m_line.PortOpen()) {
        Begin(Sequence::StopWaiting);
        m_watch->Stop();
        emit LineStateChanged(LineState::Disconnected);
        return Finish(Sequence::StopWaiting, SerialCode::Ok);
    }
    Begin(Sequence::Disconnect);
    m_watch->Stop();
    // Nothing is sent before closing.
    const SerialCode closed = m_line.SetPortOpen(false);
    if (closed == SerialCode::Ok)
        emit LineStateChanged(LineState::Disconnected);
    return Finish(Sequence::Disconnect, closed);
}

Outcome BoardController::EnsurePortOpen()
{
    if (!Begin(Sequence::OpenOnDemand))
        return Busy(Sequence::OpenOnDemand);
    const SerialCode opened = OpenOnDemand();
    if (opened != SerialCode::Ok && m_stop != Ending::Ran)
        return FinishStopped(Sequence::OpenOnDemand, 0, 1);
    return Finish(Sequence::OpenOnDemand, opened, true);
}

Outcome BoardController::SendCommand(const std::string &text)
{
    if (!m_line.PortOpen())
        return {Sequence::Command, SerialCode::PortNotOpen, false, {}};
    if (!Begin(Sequence::Command))
        return Busy(Sequence::Command);
    std::string taken;
    const SerialCode code = ::SendCommand(m_line, text, taken);
    // Stopped while the text waited for room on the line.
    if (code != SerialCode::Ok && m_stop != Ending::Ran)
        return FinishStopped(Sequence::Command, 0, 1);
    // The one read's character goes to the log as it came, unfiltered.
    if (code == SerialCode::Ok && !taken.empty())
        Deliver(taken);
    return Finish(Sequence::Command, code);
}

Outcome BoardController::SendFrame(Sequence sequence, const std::string &frame)
{
    if (!Begin(sequence))
        return Busy(sequence);
    const SerialCode opened = OpenOnDemand();
    if (opened != SerialCode::Ok && m_stop != Ending::Ran)
        return FinishStopped(sequence, 0, 1);
    if (opened != SerialCode::Ok)
        return Finish(sequence, opened, true);
    if (m_stop != Ending::Ran)
        return FinishStopped(sequence, 0, 1);
    // The board's answer is left to the receive poll.
    const SerialCode code = SendFrameAndPause(m_line, frame, m_delayFactor);
    if (code == SerialCode::Ok)
        emit SequenceProgress(sequence, 1, 1);
    // Stopped while the frame waited for room: it did not go out whole.
    if (m_stop != Ending::Ran && code != SerialCode::Ok)
        return FinishStopped(sequence, 0, 1);
    // Stopped during the pause: the frame is out, its pause was cut short.
    if (m_stop != Ending::Ran && code == SerialCode::Ok)
        return FinishStopped(sequence, 1, 1);
    return Finish(sequence, code);
}

Outcome BoardController::EnterDriving()
{
    return SendFrame(Sequence::DrivingEntry, Frames::DrivingTab);
}

Outcome BoardController::Drive(char letter, int speed)
{
    return SendFrame(Sequence::Motion, Latin1Bytes(MotionFrame(letter, speed)));
}

Outcome BoardController::ReadBack(BoardSettings &settings)
{
    // It never opens the line.
    if (!m_line.PortOpen())
        return {Sequence::ReadBack, SerialCode::PortNotOpen, false, {}};
    if (!Begin(Sequence::ReadBack))
        return Busy(Sequence::ReadBack);
    // What waits, and the rest of an answer still arriving, belongs to the log;
    // the read-back drops whatever stands between its replies.
    DeliverUntilQuiet();
    int sent = 0;
    const SerialCode code = ReadBoardSettings(m_line, m_delayFactor, settings, [this, &sent] {
        emit SequenceProgress(Sequence::ReadBack, ++sent, ReadBackFrameCount);
    });
    // What was read is told even when a later step failed, or the read stopped
    // (the values it did not reach are then as they came in).
    emit BoardSettingsRead(settings);
    if (m_stop != Ending::Ran)
        return FinishStopped(Sequence::ReadBack, std::min(sent, ReadBackQueryCount), ReadBackQueryCount);
    return Finish(Sequence::ReadBack, code);
}

Outcome BoardController::Apply(const BoardSettings &settings, ApplyCheck check)
{
    if (!m_line.PortOpen())
        return {Sequence::Apply, SerialCode::PortNotOpen, false, {}};
    if (!Begin(Sequence::Apply))
        return Busy(Sequence::Apply);
    const auto started = std::chrono::steady_clock::now();
    const int frames = ApplyFrameCount + (check == ApplyCheck::Verify ? ReadBackFrameCount : 0);
    int sent = 0;
    const FrameSent progress
        = [this, &sent, frames] { emit SequenceProgress(Sequence::Apply, ++sent, frames); };
    BoardSettings written;
    SerialCode code = WriteBoardSettings(m_line, m_delayFactor, settings, progress, &written);
    if (m_stop != Ending::Ran)
        return FinishStopped(Sequence::Apply, sent, frames);
    if (code != SerialCode::Ok || check == ApplyCheck::NoVerify)
        return Finish(Sequence::Apply, code);
    // Only what the board answers afterwards tells that it kept the settings. Its
    // answers to the frames written go to the log first.
    DeliverUntilQuiet();
    BoardSettings kept;
    code = ReadBoardSettings(m_line, m_delayFactor, kept, progress);
    if (m_stop != Ending::Ran)
        return FinishStopped(Sequence::Apply, sent, frames);
    if (code != SerialCode::Ok)
        return Finish(Sequence::Apply, code);
    const auto took = std::chrono::ceil<std::chrono::seconds>(std::chrono::steady_clock::now() - started);
    Outcome outcome{Sequence::Apply, code, false,
                    CompareKept(written, kept, std::max(took, MinimumClockSlack))};
    if (!outcome.notKept.empty())
        emit BoardSettingsKept(kept);
    End();
    emit SequenceFinished(outcome);
    return outcome;
}

void BoardController::Pause()
{
    PacingDelay(m_line, m_delayFactor);
}
