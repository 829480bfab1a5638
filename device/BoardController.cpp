// The controller's line: its choice, the receive poll, a lost line and its return.
// The sequences are in BoardSequences.cpp.
#include "device/BoardController.h"

#include "device/ApplyFrames.h"
#include "device/Frames.h"
#include "device/LineWatch.h"
#include "device/PollSchedule.h"
#include "device/ReceivePoll.h"
#include "serial/LineSettingsText.h"
#include "serial/PortMap.h"
#include "serial/PortProbe.h"

#include <QTimer>

#include <algorithm>
#include <chrono>

namespace {

constexpr int PollIntervalMs = 10;

}  // namespace

bool SequencePauses(Sequence sequence)
{
    switch (sequence) {
        case Sequence::DrivingEntry:
        case Sequence::Motion:
        case Sequence::ReadBack:
        case Sequence::Apply: return true;
        case Sequence::Connect:
        case Sequence::Reconnect:
        case Sequence::Disconnect:
        case Sequence::StopWaiting:
        case Sequence::OpenOnDemand:
        case Sequence::Command:
        case Sequence::LineAction: return false;
    }
    return false;
}

BoardController::BoardController(QObject *parent) : QObject(parent)
{
    m_watch = new LineWatch(this);
    m_watch->setObjectName(QStringLiteral("LineWatch"));
    connect(m_watch, &LineWatch::DeviceBack, this, [this](const QString &device) { Reconnect(device); });
    // The receive poll. Timer1 ticks only while received characters wait.
    m_pollTimer = new QTimer(this);
    m_pollTimer->setObjectName(QStringLiteral("Timer1"));
    m_pollTimer->setInterval(PollIntervalMs);
    // While a sequence runs the poll takes nothing (its replies wait in the
    // component's buffer) and rests; the sequence's end starts it again.
    SchedulePoll(*m_pollTimer, m_line, [this] {
        if (m_running) {
            m_pollTimer->stop();
            return PollTake::All;
        }
        return ReceivePoll();
    });
}

BoardController::~BoardController() = default;

bool BoardController::IsOpen() const
{
    return m_line.PortOpen();
}

int BoardController::Port() const
{
    return m_line.CommPort();
}

int BoardController::BaudRate() const
{
    return m_line.BaudRate();
}

QString BoardController::PortName() const
{
    const QString name = PortTextForNumber(Port());
    return name.isEmpty() ? QStringLiteral("port %1").arg(Port()) : name;
}

QString BoardController::PortDevice() const
{
    return DeviceForPort(Port());
}

QString BoardController::AwaitedDevice() const
{
    return m_watch->IsWaiting() ? DescribeAwaited(m_watch->Awaited()) : QString();
}

QString BoardController::LossReason() const
{
    if (m_lossFault == SerialCode::LineHungUp || m_lossFault == SerialCode::Ok)
        return QStringLiteral("it hung up");
    return QString::fromLatin1(SerialCodeReason(m_lossFault));
}

void BoardController::SetDelayFactor(std::int32_t factor)
{
    m_delayFactor = factor;
}

PauseLength BoardController::PauseNow() const
{
    return PauseLengthFor(m_line, m_delayFactor);
}

void BoardController::CloseForNewChoice()
{
    // Every failure is ignored here: a half-typed text is refused by the component
    // and the next edit tries again.
    (void)m_line.SetPortOpen(false);
    m_watch->Stop();
    emit LineStateChanged(LineState::Disconnected);
}

void BoardController::ChoosePort(const QString &portText)
{
    CloseForNewChoice();
    if (const int port = PortNumberForText(portText))
        (void)m_line.SetCommPort(std::int16_t(port));
}

void BoardController::ChoosePort(std::int16_t port)
{
    CloseForNewChoice();
    (void)m_line.SetCommPort(port);
}

void BoardController::ChooseDevice(const std::string &path)
{
    CloseForNewChoice();
    (void)m_line.SetDevicePath(path);
}

bool BoardController::ChooseLineSettings(const std::string &settings)
{
    CloseForNewChoice();
    // A text the line cannot take leaves the old settings in force inside the
    // component; the line then stays closed until a choice it can take.
    m_settingsRefused = m_line.SetSettings(settings) != SerialCode::Ok;
    return !m_settingsRefused;
}

namespace {

// How far a stopped sequence got, in words.
QString StoppedReason(const Outcome &outcome)
{
    switch (outcome.sequence) {
        case Sequence::ReadBack:
            return QStringLiteral("stopped after %1 of %2").arg(outcome.done).arg(outcome.steps);
        case Sequence::Apply:
            if (outcome.done > ApplyFrameCount)
                return QStringLiteral("stopped while checking them, after %1 of %2; all %3 frames were sent")
                    .arg(std::min(outcome.done - ApplyFrameCount, ReadBackQueryCount))
                    .arg(ReadBackQueryCount)
                    .arg(ApplyFrameCount);
            return QStringLiteral("stopped after %1 of %2 frames; the others were not sent")
                .arg(outcome.done)
                .arg(ApplyFrameCount);
        case Sequence::DrivingEntry:
        case Sequence::Motion:
            return outcome.done > 0 ? QStringLiteral("stopped during the pause after its frame")
                                    : QStringLiteral("stopped before its frame was sent");
        case Sequence::Connect: return QStringLiteral("stopped before the greeting was sent");
        case Sequence::Command: return QStringLiteral("stopped before all of it was sent");
        case Sequence::LineAction:
            return outcome.done > 0 ? QStringLiteral("stopped during the break; its end was sent")
                                    : QStringLiteral("stopped before the line confirmed it");
        default: return QStringLiteral("stopped");
    }
}

}  // namespace

QString BoardController::Reason(const Outcome &outcome) const
{
    if (outcome.WasStopped())
        return StoppedReason(outcome);
    if (outcome.ending == Ending::Busy)
        return QStringLiteral("another exchange with the board is running");
    if (outcome.code == SerialCode::Ok && !outcome.notKept.empty())
        return KeptReason(outcome.notKept);
    if (!outcome.atOpen)
        return QString::fromLatin1(SerialCodeReason(outcome.code));
    const std::string &device = m_line.DevicePath();
    if (!device.empty())
        return OpenFailureReasonForDevice(QString::fromLocal8Bit(device.c_str()), outcome.code);
    return OpenFailureReason(Port(), outcome.code);
}

void BoardController::Deliver(std::string_view bytes, const std::vector<ByteArrival> &arrivals)
{
    if (arrivals.empty()) {
        const std::int64_t now = std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::system_clock::now().time_since_epoch())
                                     .count();
        emit Received(QByteArrayView(bytes.data(), qsizetype(bytes.size())), {{0, now}});
        return;
    }
    emit Received(QByteArrayView(bytes.data(), qsizetype(bytes.size())), arrivals);
}

PollTake BoardController::ReceivePoll()
{
    // Handed on piece by piece, so the line is read again in between.
    const PollTake took = TakeReceivedWithArrivals(
        m_line, [this](std::string_view passed, const std::vector<ByteArrival> &arrivals) {
            Deliver(passed, arrivals);
        });
    // A line that hung up is closed at once, with what it delivered told first.
    if (m_line.HungUp()) {
        LoseLine();
        return PollTake::Nothing;
    }
    return took;
}

void BoardController::DeliverWaiting()
{
    const auto deliver = [this](std::string_view passed, const std::vector<ByteArrival> &arrivals) {
        Deliver(passed, arrivals);
    };
    while (TakeReceivedWithArrivals(m_line, deliver) == PollTake::More) { }
}

void BoardController::DeliverUntilQuiet()
{
    // The board may still be answering the frames before: what it sends until the
    // line has been quiet for a pause goes to the log, not into the first reply.
    const auto quiet
        = std::max(std::chrono::ceil<std::chrono::milliseconds>(PauseNow().length), ReplyGap(m_line));
    const auto cutOff = std::chrono::steady_clock::now() + PauseCeiling;
    DeliverWaiting();
    while (std::chrono::steady_clock::now() < cutOff && m_line.WaitForInput(quiet))
        DeliverWaiting();
}

void BoardController::LoseLine()
{
    m_lossFault = m_line.LineFault();
    DeliverWaiting();
    (void)m_line.SetPortOpen(false);
    m_watch->WaitForDevice(m_opened);
    emit LineStateChanged(LineState::Lost);
}

void BoardController::Reconnect(const QString &device)
{
    // As Connect, quietly, and only at the device the watch found: not wherever the
    // port number leads now. One that is not ready yet is tried again at the
    // watch's next look.
    // Not inside a sequence: the watch looks again in a second.
    if (!Begin(Sequence::Reconnect))
        return;
    const SerialCode opened = m_line.OpenAt(device.toLocal8Bit().toStdString());
    if (opened != SerialCode::Ok) {
        Finish(Sequence::Reconnect, opened, true);
        return;
    }
    m_watch->Stop();
    m_opened.device = device;
    emit LineStateChanged(LineState::Back);
    const SerialCode greeted = m_line.SetOutput(Frames::Connect);
    if (greeted == SerialCode::Ok)
        emit SequenceProgress(Sequence::Reconnect, 1, 1);
    Finish(Sequence::Reconnect, greeted);
}

void BoardController::Release()
{
    (void)m_line.SetPortOpen(false);
    m_watch->Stop();
}
