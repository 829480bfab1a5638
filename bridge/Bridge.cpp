/*
 * Carries commands from MQTT messages to the board, and the board's state and output back to MQTT.
 * Each message is parsed on arrival and becomes a job in one queue; RunNext takes the jobs one by
 * one from the event loop and each ends in a published result or state. The refresh timer and a
 * returning line add read-backs to the same queue, so they never cut into a command. The last
 * settings read, the line state and the speed are kept between jobs and published together.
 */
#include "bridge/Bridge.h"

#include "bridge/BridgeState.h"
#include "bridge/Discovery.h"
#include "bridge/MqttLink.h"
#include "device/ApplyCheck.h"
#include "device/BoardController.h"
#include "device/SettingFields.h"
#include "device/SettingsCheck.h"

namespace {

// A partial line (a prompt without a line end) goes out once the line has been
// quiet this long.
constexpr int PartialLineMs = 200;

// "the lamp beep, the date": the values the board gave no usable answer for.
QString UnknownNames(const BoardSettings &settings)
{
    return GroupNames(UnknownGroups(settings));
}

}  // namespace

// The topics are built from m_options, not from the parameter, which has been moved from by then.
// This relies on m_options being declared before m_topics.
Bridge::Bridge(BoardController &board, MqttLink &link, BridgeOptions options, QObject *parent)
    : QObject(parent),
      m_board(board),
      m_link(link),
      m_options(std::move(options)),
      m_topics(TopicsFor(m_options.node))
{
    connect(&m_link, &MqttLink::Connected, this, &Bridge::BrokerConnected);
    connect(&m_link, &MqttLink::Message, this, &Bridge::MessageCame);
    connect(&m_board, &BoardController::LineStateChanged, this, &Bridge::LineChanged);
    connect(&m_board, &BoardController::Received, this, &Bridge::Received);
    m_refreshTimer.setInterval(m_options.refresh);
    connect(&m_refreshTimer, &QTimer::timeout, this, [this] {
        // A tick is skipped while a refresh still waits, so a slow board does not fill the queue
        // with them.
        if (!m_refreshQueued)
            Enqueue(Refresh{}, QStringLiteral("refresh"));
    });
    m_receivedTimer.setSingleShot(true);
    m_receivedTimer.setInterval(PartialLineMs);
    connect(&m_receivedTimer, &QTimer::timeout, this, [this] { FlushReceived(true); });
}

void Bridge::Start()
{
    // Set directly, as the line may have been opened before this object was listening. The queued
    // refresh publishes it.
    m_line = m_board.IsOpen() ? QStringLiteral("connected") : QStringLiteral("closed");
    m_refreshTimer.start();
    Enqueue(Refresh{}, QStringLiteral("refresh"));
}

// Sends everything again on each connection, as changes made while the broker was away may not
// have reached it. Before the first read-back the state goes out without settings.
void Bridge::BrokerConnected()
{
    PublishDiscovery();
    PublishAvailability();
    PublishState();
}

// A message that cannot be parsed is answered at once, so its result can come before those of
// commands still waiting. Messages on other topics are ignored.
void Bridge::MessageCame(const QString &topic, const QByteArray &payload)
{
    if (topic == m_topics.Set()) {
        const Parsed<SetRequest> parsed = ParseSet(payload);
        if (!parsed.request)
            return Result(QStringLiteral("set"), false,
                          QStringLiteral("could not take the command (%1)").arg(parsed.error), parsed.id);
        Enqueue(SetJob{*parsed.request, parsed.id}, QStringLiteral("set"), parsed.id);
    } else if (topic == m_topics.Drive()) {
        const Parsed<DriveRequest> parsed = ParseDrive(payload);
        if (!parsed.request)
            return Result(QStringLiteral("drive"), false,
                          QStringLiteral("could not take the command (%1)").arg(parsed.error), parsed.id);
        Enqueue(DriveJob{*parsed.request, parsed.id}, QStringLiteral("drive"), parsed.id);
    } else if (topic == m_topics.Send()) {
        const Parsed<std::string> parsed = ParseSend(payload);
        if (!parsed.request)
            return Result(QStringLiteral("send"), false,
                          QStringLiteral("could not take the command (%1)").arg(parsed.error));
        Enqueue(SendJob{*parsed.request}, QStringLiteral("send"));
    }
}

void Bridge::Enqueue(Job job, const QString &command, const QJsonValue &id)
{
    // The running job has already left the queue and does not count: with a limit of 64, 64 may
    // wait beside it. A refresh that finds no room is dropped silently, its flag untouched, so the
    // next tick can try again.
    if (m_queue.size() >= m_options.queueLimit) {
        if (!std::holds_alternative<Refresh>(job))
            Result(command, false,
                   QStringLiteral("could not take the command (the queue is full: %1 commands wait)")
                       .arg(m_queue.size()),
                   id);
        return;
    }
    if (std::holds_alternative<Refresh>(job))
        m_refreshQueued = true;
    m_queue.push_back(std::move(job));
    ScheduleRun();
}

void Bridge::ScheduleRun()
{
    if (m_running || m_scheduled || m_queue.empty())
        return;
    // The flag keeps a single run pending however many jobs arrive. The zero timer starts it from
    // the event loop, so the message handler returns first.
    m_scheduled = true;
    QTimer::singleShot(0, this, &Bridge::RunNext);
}

void Bridge::RunNext()
{
    m_scheduled = false;
    // A sequence that runs the event loop in its pauses brings the next message
    // here while it still runs: the queue keeps it until that sequence is over.
    if (m_running || m_queue.empty())
        return;
    m_running = true;
    // Moved out before it runs, because the queue can grow during the run and the job must not
    // depend on it.
    const Job job = std::move(m_queue.front());
    m_queue.pop_front();
    std::visit([this](const auto &j) { Run(j); }, job);
    m_running = false;
    // Jobs queued during the run started no timer, as m_running was set, so the next one is
    // scheduled here.
    ScheduleRun();
}

bool Bridge::ReadBoard(QString &reason)
{
    m_quiet = true;
    // Read into a local, so a failed read leaves the last good settings in place.
    BoardSettings settings;
    const Outcome read = m_board.ReadBack(settings);
    if (read.Succeeded()) {
        m_settings = settings;
        // The board answers the end frame too: one pause more, so that the next
        // command's frames do not run into that answer, which is the read-back's.
        m_board.Pause();
        (void)m_board.ReceivePoll();
    }
    // Output is let through again only after the late answer has been polled; earlier, that answer
    // would be published as received text.
    m_quiet = false;
    if (!read.Succeeded())
        reason = QStringLiteral("could not read the board's settings (%1)").arg(m_board.Reason(read));
    return read.Succeeded();
}

void Bridge::Run(const Refresh &)
{
    // Cleared before the read, so a line that returns during it can queue a fresh one.
    m_refreshQueued = false;
    QString reason;
    // With the line closed nothing is read and no failure is reported, but the state is still
    // published.
    if (m_board.IsOpen() && !ReadBoard(reason))
        emit Failed(reason);
    PublishState();
}

// Reads the board, lays the request over what it holds, checks the outcome and only then writes.
// Each refusal before Apply leaves the board's settings unwritten.
void Bridge::Run(const SetJob &job)
{
    const QString set = QStringLiteral("set");
    QString reason;
    // Fields not given come from what the board holds now, never from a guess.
    if (!ReadBoard(reason))
        return Result(set, false, reason, job.id);
    const BoardSettings settings = WithRequest(*m_settings, job.request);
    // A value the board did not answer for stops the command unless the request gives it, as there
    // is nothing to write in its place.
    if (settings.AnyUnknown()) {
        PublishState();
        return Result(set, false,
                      QStringLiteral("could not update the system (no usable answer from the board for %1; "
                                     "give it to set it)")
                          .arg(UnknownNames(settings)),
                      job.id);
    }
    if (const auto broken = FirstFrameBreak(settings)) {
        return Result(
            set, false,
            QStringLiteral("could not update the system (%1, the board holds \"%2\")")
                .arg(FrameBreak(*broken, FieldText(settings, *broken)), FieldText(settings, *broken)),
            job.id);
    }
    BoardSettings kept;
    bool keptOther = false;
    // The signal comes while Apply runs. The handler refers to locals of this function, so it must
    // be disconnected before any return.
    const auto keep
        = connect(&m_board, &BoardController::BoardSettingsKept, this, [&](const BoardSettings &k) {
              kept = k;
              keptOther = true;
          });
    m_quiet = true;
    const Outcome applied = m_board.Apply(settings, ApplyCheck::Verify);
    // The code alone is tested: an Ok write can still list values the board did not keep, which
    // are dealt with at the end.
    if (applied.code == SerialCode::Ok) {
        m_board.Pause();
        (void)m_board.ReceivePoll();
    }
    m_quiet = false;
    disconnect(keep);
    if (applied.code != SerialCode::Ok) {
        PublishState();
        return Result(set, false,
                      QStringLiteral("could not update the system (%1)").arg(m_board.Reason(applied)),
                      job.id);
    }
    // The check read the board back: what it holds is what was written, its clock
    // run on since, or what it kept instead.
    m_settings = keptOther ? kept : AdvancedClock(settings, std::chrono::steady_clock::now());
    // The state goes out before the result, so whoever waits for the result has been sent the new
    // values already.
    PublishState();
    // A partly kept write counts as a failure, though the published state shows what the board
    // really holds.
    if (!applied.notKept.empty())
        return Result(set, false,
                      QStringLiteral("could not update the system (%1)").arg(KeptReason(applied.notKept)),
                      job.id);
    Result(set, true, QStringLiteral("System has been updated!"), job.id);
}

void Bridge::Run(const DriveJob &job)
{
    const QString drive = QStringLiteral("drive");
    // The speed outlasts the command: a request with only speed 7 sends nothing to the board, and
    // a later one with only a direction drives at 7.
    if (job.request.speed && *job.request.speed != m_speed) {
        m_speed = *job.request.speed;
        PublishState();
    }
    if (!job.request.direction)
        return Result(drive, true, QStringLiteral("speed %1").arg(m_speed), job.id);
    // Begins as a success, so that Drive goes ahead when the driving was entered by an earlier
    // command.
    Outcome driven{Sequence::Motion, SerialCode::Ok, false, {}};
    // The board takes motions once it has been told of the driving, as the
    // window's Driving tab tells it on entry: once per open line.
    if (!m_drivingEntered) {
        driven = m_board.EnterDriving();
        // A failed entry leaves the flag false: this motion is not sent and the next command tries
        // the entry again.
        m_drivingEntered = driven.Succeeded();
    }
    if (driven.Succeeded())
        driven = m_board.Drive(*job.request.direction, m_speed);
    if (!driven.Succeeded())
        return Result(drive, false,
                      QStringLiteral("could not drive the board (%1)").arg(m_board.Reason(driven)), job.id);
    Result(drive, true,
           QStringLiteral("%1 at speed %2").arg(QLatin1Char(*job.request.direction)).arg(m_speed), job.id);
}

// The result only tells that the bytes went out. Any answer is published as received text, since
// m_quiet is not set here.
void Bridge::Run(const SendJob &job)
{
    const Outcome sent = m_board.SendCommand(job.bytes);
    if (!sent.Succeeded())
        return Result(QStringLiteral("send"), false,
                      QStringLiteral("could not send the text (%1)").arg(m_board.Reason(sent)));
    Result(QStringLiteral("send"), true, QStringLiteral("sent %1 bytes").arg(job.bytes.size()));
}

// m_line must change before the two publish calls, which both read it. Waiting jobs and the last
// settings are kept whatever the state.
void Bridge::LineChanged(LineState state)
{
    switch (state) {
        // No refresh is queued here: the first one comes from Start.
        case LineState::Connected: m_line = QStringLiteral("connected"); break;
        case LineState::Back:
            m_line = QStringLiteral("connected");
            m_drivingEntered = false;
            // The board may have been changed while it was away.
            if (!m_refreshQueued)
                Enqueue(Refresh{}, QStringLiteral("refresh"));
            break;
        case LineState::Lost:
            m_line = QStringLiteral("lost");
            m_drivingEntered = false;
            break;
        case LineState::Disconnected:
            m_line = QStringLiteral("closed");
            m_drivingEntered = false;
            break;
    }
    PublishAvailability();
    PublishState();
}

void Bridge::Received(QByteArrayView bytes)
{
    if (m_quiet)
        return;
    m_receivedLine.append(bytes.data(), bytes.size());
    FlushReceived(false);
    // Each arrival starts the wait anew, so a partial line goes out 200 ms after its last bytes,
    // not after its first.
    if (!m_receivedLine.isEmpty())
        m_receivedTimer.start();
}

// Publishes every complete line and keeps the rest: "ab\r\ncd" sends "ab" and holds "cd" until its
// line end comes or the timer calls with `partial`. An empty line is published too. If the timer
// fires after the line was completed, the buffer is empty and nothing more goes out.
void Bridge::FlushReceived(bool partial)
{
    qsizetype end = 0;
    while ((end = m_receivedLine.indexOf('\n')) >= 0) {
        QByteArray line = m_receivedLine.left(end);
        m_receivedLine.remove(0, end + 1);
        if (line.endsWith('\r'))
            line.chop(1);
        m_link.Publish(m_topics.Received(), line, false);
    }
    if (partial && !m_receivedLine.isEmpty()) {
        if (m_receivedLine.endsWith('\r'))
            m_receivedLine.chop(1);
        m_link.Publish(m_topics.Received(), m_receivedLine, false);
        m_receivedLine.clear();
    }
}

void Bridge::PublishState()
{
    // The settings pointer is null until a first read-back has succeeded.
    m_link.Publish(m_topics.State(), StateJson(m_settings ? &*m_settings : nullptr, m_line, m_speed), true);
}

void Bridge::PublishAvailability()
{
    // A lost line and a closed one both count as offline; the state message tells them apart.
    const bool online = m_line == QLatin1String("connected");
    m_link.Publish(m_topics.Availability(), online ? QByteArray("online") : QByteArray("offline"), true);
}

void Bridge::PublishDiscovery()
{
    // With discovery off the same topics get an empty payload, which in MQTT clears a retained
    // message, so entries from an earlier run do not linger.
    for (const DiscoveryConfig &config : DiscoveryConfigs(m_options.node, m_options.version))
        m_link.Publish(config.topic, m_options.discovery ? config.payload : QByteArray(), true);
}

void Bridge::Result(const QString &command, bool ok, const QString &message, const QJsonValue &id)
{
    // An undefined id marks a command that came without one, as the send commands do.
    m_link.Publish(m_topics.Result(), ResultJson(command, ok, message, id), false);
}
