/*
 * Copies what arrives on an open line to standard output by polling, until a signal handler sets a
 * flag, the line hangs up or the output fails. Stamping comes before the hex formatting, and both
 * formatters keep their state across reads.
 */
#include "cli/Monitor.h"

#include "cli/CliOutput.h"
#include "cli/MonitorFormat.h"
#include "serial/SerialPort.h"

#include <chrono>
#include <csignal>
#include <ctime>

namespace {

// A handler may safely write only a type such as this; volatile makes the loop read it afresh on
// each pass.
volatile std::sig_atomic_t StopRequested = 0;

void OnStop(int)
{
    StopRequested = 1;
}

// No SA_RESTART: a signal cuts the idle sleep short, so Ctrl+C ends at once.
void CatchStopSignals()
{
    struct sigaction action = {};
    action.sa_handler = OnStop;
    sigemptyset(&action.sa_mask);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP})
        sigaction(signal, &action, nullptr);
}

void SleepBriefly()
{
    // One millisecond, in nanoseconds: it keeps the idle loop from spinning.
    const timespec pause{0, 1'000'000};
    nanosleep(&pause, nullptr);
}

// A hex row begun is shown once the line has been quiet this long.
constexpr auto PartialRowAfter = std::chrono::milliseconds(100);

}  // namespace

int RunMonitor(SerialPort &port, bool hex, bool timestamps)
{
    using Clock = std::chrono::steady_clock;
    CatchStopSignals();
    HexRows rows;
    LineStamps stamps;
    auto lastData = Clock::now();

    while (!StopRequested) {
        std::string got = port.Take(SerialPort::AllWaiting);
        if (!got.empty()) {
            lastData = Clock::now();
            if (timestamps)
                got = stamps.Stamp(got, QTime::currentTime());
            if (!WriteOut(hex ? rows.Append(got) : got))
                return ExitCode::LineFailed;
            continue;
        }
        // Reached only when nothing was waiting, so bytes that came before the hang-up are printed
        // first.
        if (port.HungUp()) {
            WriteOut(rows.Flush());
            return Fail(ExitCode::LineFailed, LineEndText(port.LineFault()));
        }
        // Without --hex no row is ever begun, so this and the other flushes write nothing.
        if (rows.HasPartialRow() && Clock::now() - lastData >= PartialRowAfter)
            WriteOut(rows.Flush());
        SleepBriefly();
    }
    WriteOut(rows.Flush());
    return ExitCode::Ok;
}
