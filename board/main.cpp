// vantrelo-board: a simulated Vantrelo board on a pseudo-terminal, for trying the
// console without the hardware and for its tests and benchmarks.

#include "board/BoardClock.h"
#include "board/BoardLoop.h"
#include "board/BoardOptions.h"
#include "board/BoardState.h"
#include "board/PortLink.h"
#include "board/PtyEndpoint.h"

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

// The signal handler writes to the second end; RunBoard is given the first, so a stop reaches it
// as readable input.
int StopPipe[2] = {-1, -1};

void OnStopSignal(int)
{
    const char byte = 1;
    // write is one of the few calls allowed in a signal handler. If the pipe is full the byte is
    // lost without harm, since the pipe is readable already.
    [[maybe_unused]] const ssize_t ignored = ::write(StopPipe[1], &byte, 1);
}

bool InstallStopSignals()
{
    // The pipe has to exist before the first handler is set. Non-blocking keeps the handler from
    // hanging on a full pipe.
    if (::pipe2(StopPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    struct sigaction action = {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        if (::sigaction(signal, &action, nullptr) != 0)
            return false;
    }
    // A write to a pipe whose reader has gone then fails with EPIPE instead of ending the process.
    std::signal(SIGPIPE, SIG_IGN);
    return true;
}

}  // namespace

int main(int argc, char **argv)
{
    std::string error;
    const auto options = ParseBoardOptions(argc, argv, error);
    if (!options) {
        std::fprintf(stderr, "vantrelo-board: %s\n%s", error.c_str(), BoardUsage().c_str());
        return 2;
    }
    if (options->help) {
        std::fputs(BoardUsage().c_str(), stdout);
        return 0;
    }
    // Done before the terminal and the link are made: a stop during the setup waits in the pipe
    // for RunBoard, and the normal return from main still removes the link.
    if (!InstallStopSignals()) {
        std::perror("vantrelo-board: Could not install the signal handlers");
        return 1;
    }

    PtyEndpoint pty;
    if (!pty.Open(error)) {
        std::fprintf(stderr, "vantrelo-board: %s\n", error.c_str());
        return 1;
    }
    // Declared after `pty`, so it is destroyed first: the link goes before the device it points
    // to.
    PortLink link;
    if (options->port > 0 && !link.Create(options->port, pty.DevicePath(), error)) {
        std::fprintf(stderr, "vantrelo-board: %s\n", error.c_str());
        return 1;
    }

    // The first line is for programs that start the board: the device to open.
    std::printf("vantrelo-board: %s\n", pty.DevicePath().c_str());
    if (options->port > 0)
        std::printf("vantrelo-board: linked as com%d (%s)\n", options->port, link.Path().c_str());
    // Output to a pipe is buffered in full, so without this a program waiting for the device line
    // might not get it while the board runs.
    std::fflush(stdout);

    BoardState state(HostLocalTime(), std::chrono::steady_clock::now());
    return RunBoard(pty, *options, state, StopPipe[0]);
}
