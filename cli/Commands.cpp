#include "cli/Commands.h"

#include "cli/BridgeRun.h"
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

#include <QCoreApplication>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>

#include <chrono>
#include <thread>

namespace {

QString Reason(SerialCode code)
{
    return QString::fromLatin1(SerialCodeReason(code));
}

// The line's defaults: the named settings file, which must be there, else
// Setting.ini in the working folder when it exists. Nothing is created. A
// Setting.ini that is there but cannot be read is said, and the defaults used.
bool LoadStored(const LineOptions &options, std::optional<StoredSettings> &stored)
{
    QString why;
    if (!options.settingsFile) {
        stored = ReadSettingsFileIfPresent(QString::fromLatin1(SettingsFileName), &why);
        if (!why.isEmpty())
            Warn(QStringLiteral("could not read the settings (%1)").arg(why));
        return true;
    }
    const QString path = QString::fromLocal8Bit(options.settingsFile->c_str());
    stored = ReadSettingsFileIfPresent(path, &why);
    if (stored)
        return true;
    if (!QFileInfo(path).isFile() && QFileInfo::exists(path))
        Fail(ExitCode::Usage, QStringLiteral("could not read the settings (%1)").arg(why));
    else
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

// What waits on the line before the first frame is the tail of an earlier
// exchange: it is taken and dropped, together with what is still arriving, so
// that it cannot stand in front of this command's replies.
void DiscardStale(SerialPort &port)
{
    using Clock = std::chrono::steady_clock;
    const auto gap = ReplyGap(port);
    const auto cutOff = Clock::now() + PauseCeiling;
    (void)port.Take(SerialPort::AllWaiting);
    while (Clock::now() < cutOff && port.WaitForInput(gap))
        (void)port.Take(SerialPort::AllWaiting);
}

// "lamp-beep (C0050000), date (d0000000)": the settings and the queries that
// got no usable answer.
QString UnknownNames(const std::vector<SettingGroup> &groups)
{
    QStringList names;
    for (const SettingGroup group : groups) {
        QStringList frames;
        for (const SettingField field : FieldsOf(group)) {
            if (!frames.contains(QueryFrameOf(field)))
                frames << QueryFrameOf(field);
        }
        names << QStringLiteral("%1 (%2)").arg(QLatin1String(SettingKey(group)),
                                               frames.join(QStringLiteral(", ")));
    }
    return names.join(QStringLiteral(", "));
}

// The read-back: every value the board answered in its form is known, the rest
// unknown, never guessed.
int ReadBoard(BoardController &board, BoardSettings &settings)
{
    if (const Outcome readBack = board.ReadBack(settings); !readBack.Succeeded())
        return Fail(ExitCode::LineFailed,
                    QStringLiteral("could not read the board's settings (%1)").arg(board.Reason(readBack)));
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
    if (settings.AnyUnknown())
        return Fail(ExitCode::LineFailed, QStringLiteral("no usable answer from the board for %1")
                                              .arg(UnknownNames(UnknownGroups(settings))));
    return ExitCode::Ok;
}

// "the board kept 01/01/26 for date; no answer from the board for time".
QString NotKeptText(const std::vector<KeptDifference> &differences)
{
    QStringList parts;
    for (const KeptDifference &d : differences) {
        const QLatin1String key(SettingKey(d.group));
        parts << (d.answered ? QStringLiteral("the board kept %1 for %2").arg(d.kept, key)
                             : QStringLiteral("no answer from the board for %1").arg(key));
    }
    return parts.join(QStringLiteral("; "));
}

int RunApply(BoardController &board, const ApplyChanges &changes)
{
    BoardSettings settings;
    if (const int exit = ReadBoard(board, settings))
        return exit;
    settings = WithChanges(settings, changes);
    if (changes.now)
        SetClockNow(settings);
    // A value the board gave no answer for is written only when named.
    if (settings.AnyUnknown())
        return Fail(ExitCode::LineFailed,
                    QStringLiteral("could not update the system (no usable answer from the board for %1; "
                                   "name it to set it)")
                        .arg(UnknownNames(UnknownGroups(settings))));
    // The options were checked before the line was opened; what fails here is a
    // value the board itself gave.
    if (const auto broken = FirstFrameBreak(settings))
        return Fail(
            ExitCode::LineFailed,
            QStringLiteral("could not update the system (%1, the board holds \"%2\")")
                .arg(FrameBreak(*broken, FieldText(settings, *broken)), FieldText(settings, *broken)));
    const Outcome applied = board.Apply(settings, changes.verify ? ApplyCheck::Verify : ApplyCheck::NoVerify);
    if (applied.code != SerialCode::Ok)
        return Fail(ExitCode::LineFailed,
                    QStringLiteral("could not update the system (%1)").arg(board.Reason(applied)));
    if (!applied.notKept.empty())
        return Fail(ExitCode::LineFailed,
                    QStringLiteral("could not update the system (%1)").arg(NotKeptText(applied.notKept)));
    // As after a read, the answer to the check's end frame is waited out.
    if (changes.verify)
        board.Pause();
    return ExitCode::Ok;
}

// After a command's frames: whether the board sent anything back, waiting up to
// one more pause for a reply that has not begun.
bool BoardAnswered(BoardController &board)
{
    SerialPort &port = board.MSComm1();
    const auto pause = std::chrono::ceil<std::chrono::milliseconds>(board.PauseNow().length);
    return port.InBufferCount() > 0 || port.WaitForInput(std::max(pause, ReplyGap(port)));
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
    if (!BoardAnswered(board))
        Warn(QStringLiteral("the board sent nothing back to the driving frames"));
    return ExitCode::Ok;
}

int RunSend(BoardController &board, const std::string &bytes, double waitSeconds)
{
    SerialPort &port = board.MSComm1();
    if (const SerialCode code = port.SetOutput(bytes); code != SerialCode::Ok)
        return Fail(ExitCode::LineFailed, QStringLiteral("could not send the text (%1)").arg(Reason(code)));
    using Clock = std::chrono::steady_clock;
    const auto wait = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(waitSeconds));
    const auto deadline = Clock::now() + wait;
    // An answer still arriving when the wait is over is read to its end (until the
    // line has been quiet for a pause), so that it is neither cut nor left for the
    // next command; a board that never stops sending is cut off after the ceiling.
    const auto gap
        = std::max(ReplyGap(port), std::chrono::ceil<std::chrono::milliseconds>(board.PauseNow().length));
    const auto cutOff = deadline + PauseCeiling;
    bool received = false;
    for (;;) {
        const std::string got = port.Take(SerialPort::AllWaiting);
        WriteOut(got);
        received = received || !got.empty();
        if (got.empty() && port.HungUp())
            return Fail(ExitCode::LineFailed, LineEndText(port.LineFault()));
        const auto now = Clock::now();
        if (now >= deadline) {
            if (!received || now >= cutOff || !port.WaitForInput(gap))
                break;
            continue;
        }
        if (got.empty())
            (void)port.WaitForInput(std::min(std::chrono::ceil<std::chrono::milliseconds>(deadline - now),
                                             std::chrono::milliseconds(50)));
    }
    if (!received)
        Warn(QStringLiteral("the board sent nothing within %1 s").arg(waitSeconds));
    return ExitCode::Ok;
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
    // The bridge runs on the event loop: the application comes before the board.
    static int argc = 1;
    static char name[] = "vantrelo-cli";
    static char *argv[] = {name, nullptr};
    std::optional<QCoreApplication> application;
    if (options.command == CliCommand::Bridge)
        application.emplace(argc, argv);
    // The same controller as the window's, run without an event loop: it never
    // waits for one, and the line is read here directly where the window polls.
    BoardController board;
    if (const int exit = OpenLine(board, line))
        return exit;
    if (options.command != CliCommand::Monitor && options.command != CliCommand::Bridge)
        DiscardStale(board.MSComm1());

    switch (options.command) {
        case CliCommand::Read: return RunRead(board, options.json);
        case CliCommand::Apply: return RunApply(board, options.apply);
        case CliCommand::Drive: return RunDrive(board, options.direction, options.speed);
        case CliCommand::Send: return RunSend(board, options.sendBytes, options.waitSeconds);
        case CliCommand::Monitor: return RunMonitor(board.MSComm1(), options.hex, options.timestamps);
        case CliCommand::Bridge: return RunBridge(board, options.bridge);
        case CliCommand::Ports:
        case CliCommand::None: break;
    }
    return ExitCode::Usage;
}
