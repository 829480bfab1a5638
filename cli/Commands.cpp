#include "cli/Commands.h"

#include "cli/CliOutput.h"
#include "cli/LineChoice.h"
#include "cli/Monitor.h"
#include "cli/SettingChanges.h"
#include "cli/SettingsOutput.h"
#include "device/BoardController.h"
#include "device/Frames.h"
#include "device/Pacing.h"
#include "device/SettingsCheck.h"
#include "serial/Latin1.h"
#include "serial/PortProbe.h"
#include "serial/SerialPort.h"

#include <QDateTime>
#include <QFileInfo>

#include <chrono>
#include <thread>

namespace {

QString Reason(SerialCode code)
{
    return QString::fromLatin1(SerialCodeReason(code));
}

// The line's defaults: the named settings file, which must be there, else
// Setting.ini in the working folder when it exists. Nothing is created.
bool LoadStored(const LineOptions &options, std::optional<StoredSettings> &stored)
{
    if (!options.settingsFile) {
        stored = ReadSettingsFileIfPresent(QString::fromLatin1(SettingsFileName));
        return true;
    }
    const QString path = QString::fromLocal8Bit(options.settingsFile->c_str());
    stored = ReadSettingsFileIfPresent(path);
    if (stored)
        return true;
    Fail(ExitCode::Usage, QStringLiteral("could not read the settings file %1 (%2)")
                              .arg(path, QFileInfo::exists(path) ? QStringLiteral("permission denied")
                                                                 : QStringLiteral("no such file")));
    return false;
}

// Chooses the line and opens it; on failure says why and gives the exit status.
int OpenLine(BoardController &board, const LineChoice &choice)
{
    if (!choice.device.empty())
        board.ChooseDevice(choice.device);
    else
        board.ChoosePort(std::int16_t(choice.port));
    if (!board.ChooseLineSettings(choice.settings)) {
        return Fail(ExitCode::Usage, QStringLiteral("the line settings \"%1\" are not valid (give --line)")
                                         .arg(Latin1Text(choice.settings)));
    }
    board.SetDelayFactor(choice.factor);
    const Outcome opened = board.EnsurePortOpen();
    if (!opened.Succeeded()) {
        const bool byPath = !choice.device.empty();
        const QString device = QString::fromLocal8Bit(choice.device.c_str());
        QString reason = board.Reason(opened);
        // A line named by its path is not named twice.
        if (byPath && reason.startsWith(device + QStringLiteral(": ")))
            reason = reason.mid(device.size() + 2);
        return Fail(ExitCode::LineFailed,
                    QStringLiteral("could not open %1 (%2)").arg(LineName(choice), reason));
    }
    return ExitCode::Ok;
}

// "the query for 0050", "the date query", "the time query".
QString QueryName(const QString &frame)
{
    if (frame == QLatin1String(Frames::DateQuery))
        return QStringLiteral("the date query");
    if (frame == QLatin1String(Frames::TimeQuery))
        return QStringLiteral("the time query");
    return QStringLiteral("the query for ") + frame.mid(1, 4);
}

// The read-back, with every query answered: a reply that is empty means the
// board said nothing within the pause, and the values would be guesses.
int ReadBoard(BoardController &board, BoardSettings &settings)
{
    std::vector<ReadBackReply> replies;
    if (const Outcome readBack = board.ReadBack(settings, &replies); !readBack.Succeeded())
        return Fail(ExitCode::LineFailed,
                    QStringLiteral("could not read the board's settings (%1)").arg(board.Reason(readBack)));
    for (const ReadBackReply &query : replies) {
        if (query.reply.isEmpty())
            return Fail(ExitCode::LineFailed,
                        QStringLiteral("the board did not answer %1").arg(QueryName(query.frame)));
    }
    return ExitCode::Ok;
}

// "available", "no device", "no permission", "in use", "not a serial line", "no server".
const char *StateWord(PortState state)
{
    switch (state) {
        case PortState::Available: return "available";
        case PortState::NoDevice: return "no device";
        case PortState::NoPermission: return "no permission";
        case PortState::InUse:
        case PortState::OpenHere: return "in use";
        case PortState::NotSerialLine: return "not a serial line";
        case PortState::NoServer: return "no server";
    }
    return "no device";
}

int RunPorts()
{
    std::string out;
    for (int port = 1; port <= 4; ++port) {
        const PortProbe probe = ProbePort(port);
        // A dangling link or a missing node reaches nothing.
        const QString device = probe.device.isEmpty() || probe.state == PortState::NoDevice
                                   ? QStringLiteral("-")
                                   : probe.device;
        out += QStringLiteral("Comm%1\t%2\t%3\n")
                   .arg(port)
                   .arg(device, QString::fromLatin1(StateWord(probe.state)))
                   .toLocal8Bit()
                   .toStdString();
    }
    WriteOut(out);
    return ExitCode::Ok;
}

int RunRead(BoardController &board, bool json)
{
    BoardSettings settings;
    if (const int exit = ReadBoard(board, settings))
        return exit;
    WriteOut(json ? SettingsAsJson(settings) : SettingsAsLines(settings));
    // The board answers the end frame too: the line stays open for one more pause,
    // so that the next command's frames do not run into that answer's message.
    board.Pause();
    return ExitCode::Ok;
}

// When the time frame of an apply starting now reaches the board: it follows the
// six pauses after the flag, alarm and date frames, and takes its own eight
// characters' time on the line.
QDateTime TimeFrameMoment(const BoardController &board)
{
    constexpr std::int64_t PausesBeforeTimeFrame = 6;
    const int baud = board.BaudRate() > 0 ? board.BaudRate() : 9600;
    const std::int64_t pauseNs
        = PacingUnit(baud).count() * PacingBound(board.DelayFactor()) / PacingStepsPerUnit;
    const std::int64_t frameNs = std::int64_t(8 * 10) * 1'000'000'000 / baud;
    const std::int64_t aheadMs = (PausesBeforeTimeFrame * pauseNs + frameNs) / 1'000'000;
    // The board counts from the whole second it is given: the nearest one is the
    // closest it can be.
    const QDateTime at = QDateTime::currentDateTime().addMSecs(aheadMs + 500);
    return at.addMSecs(-at.time().msec());
}

int RunApply(BoardController &board, const ApplyChanges &changes)
{
    BoardSettings settings;
    if (const int exit = ReadBoard(board, settings))
        return exit;
    settings = WithChanges(settings, changes);
    if (changes.now)
        SetClockFields(settings, TimeFrameMoment(board));
    // The options were checked before the line was opened; what fails here is a
    // value the board itself gave.
    if (const auto misfit = FirstMisfit(settings))
        return Fail(ExitCode::LineFailed,
                    QStringLiteral("could not update the system (%1, the board holds \"%2\")")
                        .arg(FieldRule(*misfit), FieldText(settings, *misfit)));
    if (const Outcome applied = board.Apply(settings); !applied.Succeeded())
        return Fail(ExitCode::LineFailed,
                    QStringLiteral("could not update the system (%1)").arg(board.Reason(applied)));
    return ExitCode::Ok;
}

// As the window: the Driving tab's frame, then the motion frame, each with its pause.
int RunDrive(BoardController &board, char direction, int speed)
{
    Outcome driven = board.EnterDriving();
    if (driven.Succeeded())
        driven = board.Drive(direction, speed);
    if (!driven.Succeeded())
        return Fail(ExitCode::LineFailed,
                    QStringLiteral("could not drive the board (%1)").arg(board.Reason(driven)));
    return ExitCode::Ok;
}

int RunSend(SerialPort &port, const std::string &bytes, double waitSeconds)
{
    if (const SerialCode code = port.SetOutput(bytes); code != SerialCode::Ok)
        return Fail(ExitCode::LineFailed, QStringLiteral("could not send the text (%1)").arg(Reason(code)));
    using Clock = std::chrono::steady_clock;
    const auto deadline
        = Clock::now()
          + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(waitSeconds));
    for (;;) {
        const std::string got = port.Take(SerialPort::AllWaiting);
        WriteOut(got);
        if (got.empty() && port.HungUp())
            return Fail(ExitCode::LineFailed, QStringLiteral("the line hung up"));
        if (Clock::now() >= deadline)
            return ExitCode::Ok;
        if (got.empty())
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

}  // namespace

int RunCommand(const CliOptions &options)
{
    if (options.command == CliCommand::Ports)
        return RunPorts();

    std::optional<StoredSettings> stored;
    if (!LoadStored(options.line, stored))
        return ExitCode::Usage;
    const LineChoice line = ChooseLine(options.line, stored);
    // The same controller as the window's, run without an event loop: it never
    // waits for one, and the line is read here directly where the window polls.
    BoardController board;
    if (const int exit = OpenLine(board, line))
        return exit;

    switch (options.command) {
        case CliCommand::Read: return RunRead(board, options.json);
        case CliCommand::Apply: return RunApply(board, options.apply);
        case CliCommand::Drive: return RunDrive(board, options.direction, options.speed);
        case CliCommand::Send: return RunSend(board.MSComm1(), options.sendBytes, options.waitSeconds);
        case CliCommand::Monitor: return RunMonitor(board.MSComm1(), options.hex, options.timestamps);
        case CliCommand::Ports:
        case CliCommand::None: break;
    }
    return ExitCode::Usage;
}
