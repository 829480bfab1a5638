// Boots the test guest under QEMU (plain emulation, no KVM), plays the far end of
// its two UARTs on QEMU's ptys, pulls the PCI card when the guest asks, and
// collects the guest's checks from its console.
//   uart_vm_host --kernel FILE --initrd FILE --work DIR [--timeout SECONDS]
// Exit status 0 when every check passed (or is marked known-failing).
#include "CheckTally.h"
#include "FarEndLine.h"
#include "QemuGuest.h"
#include "QmpClient.h"

#include "tests/serial/uart_vm/FarEndProtocol.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <poll.h>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Only the time limit has a default. The three texts stay empty until given, which is how
// ParseOptions tells that one is missing.
struct Options {
    std::string kernel;
    std::string initrd;
    std::string work;
    int timeoutSeconds = 300;
};

bool ParseOptions(int argc, char **argv, Options &options)
{
    // Names and values come in pairs, hence the step of two. An unknown name refuses the whole
    // command line.
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string name = argv[i];
        if (name == "--kernel")
            options.kernel = argv[i + 1];
        else if (name == "--initrd")
            options.initrd = argv[i + 1];
        else if (name == "--work")
            options.work = argv[i + 1];
        else if (name == "--timeout")
            options.timeoutSeconds = std::atoi(argv[i + 1]);
        else
            return false;
    }
    return !options.kernel.empty() && !options.initrd.empty() && !options.work.empty();
}

std::vector<std::string> QemuArguments(const Options &options)
{
    // With panic=-1 a panicking guest reboots at once, and -no-reboot turns that into QEMU's exit,
    // so a panic ends the run instead of using up the time limit. The chardev ids "line" and
    // "card" are the labels main looks up to find each pty.
    return {"qemu-system-x86_64", "-machine", "pc", "-accel", "tcg", "-m", "768", "-smp", "2", "-nodefaults",
            "-display", "none", "-no-reboot", "-kernel", options.kernel, "-initrd", options.initrd, "-append",
            "console=ttyS0 8250.nr_uarts=8 quiet loglevel=3 panic=-1",
            // ttyS0: the console, on QEMU's stdout.
            "-chardev", "stdio,id=console,signal=off", "-device",
            "isa-serial,chardev=console,iobase=0x3f8,irq=4",
            // ttyS1: the 16550 under test; the host holds its pty.
            "-chardev", "pty,id=line", "-device", "isa-serial,chardev=line,iobase=0x2f8,irq=3",
            // A PCI serial card that is pulled while open.
            "-chardev", "pty,id=card", "-device", "pci-serial,chardev=card,id=card", "-qmp",
            "unix:" + options.work + "/qmp.sock,server=on,wait=off"};
}

// Splits `text` appended to `pending` into whole lines.
std::vector<std::string> TakeLines(std::string &pending, const char *text, size_t size)
{
    pending.append(text, size);
    std::vector<std::string> lines;
    // Text after the last newline stays in `pending` for the next call: "ab\r\ncd" gives the line
    // "ab" and keeps "cd".
    for (size_t end; (end = pending.find('\n')) != std::string::npos;) {
        std::string line = pending.substr(0, end);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
        pending.erase(0, end + 1);
    }
    return lines;
}

// QEMU's "char device redirected to /dev/pts/N (label L)": {L, /dev/pts/N}, or
// empty texts for any other line.
std::pair<std::string, std::string> RedirectedPty(const std::string &line)
{
    const std::string lead = "char device redirected to ";
    const std::string middle = " (label ";
    const size_t pathEnd = line.find(middle);
    // An empty line fails the first test, so back() is not reached for it. "char device redirected
    // to /dev/pts/3 (label line)" gives {"line", "/dev/pts/3"}.
    if (line.rfind(lead, 0) != 0 || pathEnd == std::string::npos || line.back() != ')')
        return {};
    const size_t labelStart = pathEnd + middle.size();
    return {line.substr(labelStart, line.size() - 1 - labelStart),
            line.substr(lead.size(), pathEnd - lead.size())};
}

// Needs a non-blocking descriptor, or the loop would wait for more text instead of returning. The
// result is empty both when nothing is waiting and when the other end has closed.
std::string ReadAvailable(int fd)
{
    std::string text;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0)
        text.append(buffer, size_t(n));
    return text;
}

}  // namespace

int main(int argc, char **argv)
{
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        std::fprintf(stderr,
                     "usage: uart_vm_host --kernel FILE --initrd FILE --work DIR [--timeout SECONDS]\n");
        // Status 2 sets a wrong command line apart from a failed run, which gives 1.
        return 2;
    }
    const char *known = std::getenv("VANTRELO_UART_VM_KNOWN_FAILING");
    CheckTally tally(known ? known : "");
    if (known && *known)
        std::printf("uart_vm: marked known-failing: %s\n", known);
    std::ofstream consoleLog(options.work + "/console.log");
    // One deadline covers both the wait for the ptys and the main loop, so a slow start leaves the
    // guest less time.
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(options.timeoutSeconds);

    QemuGuest qemu;
    // This catches a failed pipe or fork only. If the program cannot be executed, the child exits
    // with 127, the loop below stops through Ended(), and the missing ptys are recorded as
    // "host.far-ends".
    if (!qemu.Start(QemuArguments(options))) {
        tally.Record("host.qemu-started", false, "could not start qemu-system-x86_64");
        return tally.Summarise(false) ? 0 : 1;
    }
    std::printf("uart_vm: qemu pid %d, plain emulation (TCG)\n", int(qemu.Pid()));

    // QEMU names the ptys it made on stdout, before the guest's console starts.
    std::map<std::string, std::string> ptys;
    // Both reading loops use this buffer, so a line cut off when the first loop ends is completed
    // in the second.
    std::string console;
    std::vector<std::string> early;
    // Lines that name no pty are kept in `early`, because the code that handles them needs the
    // machine protocol connection, which is made later.
    while (ptys.size() < 2 && Clock::now() < deadline && !qemu.Ended()) {
        pollfd readable{qemu.ConsoleFd(), POLLIN, 0};
        ::poll(&readable, 1, 200);
        const std::string text = ReadAvailable(qemu.ConsoleFd());
        for (const std::string &consoleLine : TakeLines(console, text.data(), text.size())) {
            if (const auto [label, path] = RedirectedPty(consoleLine); !label.empty())
                ptys[label] = path;
            else
                early.push_back(consoleLine);
        }
        const std::string qemuText = ReadAvailable(qemu.MessagesFd());
        if (!qemuText.empty())
            std::printf("qemu: %s", qemuText.c_str());
    }
    // A label that QEMU did not announce gives an empty path here. Opening that fails, and Valid()
    // reports it below.
    FarEndLine line("line", ptys["line"]);
    FarEndLine card("card", ptys["card"]);
    QmpClient qmp;
    const bool qmpReady = qmp.Connect(options.work + "/qmp.sock", 10000);
    if (!line.Valid() || !card.Valid() || !qmpReady) {
        tally.Record("host.far-ends", false,
                     "line pty=" + ptys["line"] + " card pty=" + ptys["card"]
                         + " machine protocol=" + (qmpReady ? "ready" : "NOT READY"));
        qemu.Kill();
        return tally.Summarise(false) ? 0 : 1;
    }

    bool done = false;
    // No count of checks can equal -1, so a missing or unreadable number after DONE fails the
    // comparison at the end.
    int guestReported = -1;
    bool unplugAsked = false;
    bool unplugAccepted = false;
    Clock::time_point unplugAskedAt{};
    bool cardGone = false;
    const auto handleConsoleLine = [&](const std::string &consoleLine) {
        if (tally.TakeGuestLine(consoleLine))
            return;
        if (consoleLine.rfind(FarEnd::UnplugRequest, 0) == 0) {
            const std::string id = consoleLine.substr(FarEnd::UnplugRequest.size());
            unplugAsked = true;
            unplugAskedAt = Clock::now();
            // This waits up to 5 s for the reply, and neither the console nor the ptys are served
            // meanwhile. The time of asking is taken before it, so the wait counts towards the
            // farewell gate's 15 s.
            unplugAccepted = qmp.DeleteDevice(id, 5000);
            std::printf("HOST device_del %s: %s\n", id.c_str(), unplugAccepted ? "accepted" : "REFUSED");
        } else if (consoleLine.rfind("DONE ", 0) == 0) {
            done = true;
            std::sscanf(consoleLine.c_str(), "DONE %d", &guestReported);
        } else if (consoleLine.rfind("NOTE ", 0) == 0 || consoleLine.rfind("GUEST ", 0) == 0) {
            std::printf("%s\n", consoleLine.c_str());
        }
    };
    // Replayed before the main loop, so the lines are handled in the order the guest wrote them.
    for (const std::string &consoleLine : early)
        handleConsoleLine(consoleLine);
    // The guest may end once the pulled card is gone, or was never asked for, or
    // QEMU has had long enough to report it.
    line.SetFarewellGate([&] {
        // If the guest asks at 20 s and no DEVICE_DELETED comes, the gate opens just after 35 s.
        return !unplugAsked || qmp.Deleted() || Clock::now() - unplugAskedAt > std::chrono::seconds(15);
    });
    while (!qemu.Ended() && Clock::now() < deadline) {
        std::vector<pollfd> watched = {{qemu.ConsoleFd(), POLLIN, 0},
                                       {qemu.MessagesFd(), POLLIN, 0},
                                       {line.Fd(), POLLIN, 0},
                                       {qmp.Fd(), POLLIN, 0}};
        // The card has to be the last entry, because its events are read through watched.back()
        // below.
        if (!cardGone)
            watched.push_back({card.Fd(), POLLIN, 0});
        // The 200 ms limit makes the loop come round without input. The farewell is tried here
        // too, since the gate can open merely because time has passed.
        if (::poll(watched.data(), nfds_t(watched.size()), 200) <= 0) {
            line.AnswerFarewellWhenReady();
            continue;
        }
        // The sources are read whichever of them woke the poll. That works because none of these
        // reads waits when there is nothing to read.
        line.TakeInput();
        line.AnswerFarewellWhenReady();
        if (!cardGone) {
            // A hangup means the card's end of the pty is gone. Leaving it out of later polls
            // matters, as a hung-up descriptor would wake each poll at once.
            if (watched.back().revents & (POLLHUP | POLLERR))
                cardGone = true;
            else
                card.TakeInput();
        }
        // The deletion event retires the card's pty as well, even if no hangup was seen on it.
        if (qmp.TakeInput())
            cardGone = true;
        const std::string qemuText = ReadAvailable(qemu.MessagesFd());
        if (!qemuText.empty())
            std::printf("qemu: %s", qemuText.c_str());
        const std::string text = ReadAvailable(qemu.ConsoleFd());
        consoleLog << text << std::flush;
        for (const std::string &consoleLine : TakeLines(console, text.data(), text.size()))
            handleConsoleLine(consoleLine);
    }
    // Taken before Kill, because Ended() is also true after a kill and could no longer tell the
    // two endings apart.
    const bool ended = qemu.Ended();
    if (!ended)
        qemu.Kill();
    // What QEMU wrote before it ended is still in the pipe and the socket.
    const std::string rest = ReadAvailable(qemu.ConsoleFd()) + "\n";
    // The added newline completes a last line that was cut short, so TakeLines hands it out
    // instead of keeping it.
    consoleLog << rest;
    for (const std::string &consoleLine : TakeLines(console, rest.data(), rest.size()))
        handleConsoleLine(consoleLine);
    // A deletion event that arrived late is taken in before the transcript is saved and the card's
    // removal is judged.
    qmp.TakeInput();
    std::ofstream(options.work + "/qmp.log") << qmp.Transcript();
    // Being accepted is not enough: device_del only asks for the removal, and the event shows that
    // it took place. A run in which the guest did not ask records no such check.
    if (unplugAsked)
        tally.Record("host.card-removed", unplugAccepted && qmp.Deleted(),
                     std::string("device_del ") + (unplugAccepted ? "accepted" : "refused")
                         + ", DEVICE_DELETED " + (qmp.Deleted() ? "seen" : "not seen"));
    std::printf("uart_vm: %d + %d blocks of 256 byte values judged at the host's end\n", line.BlocksJudged(),
                card.BlocksJudged());
    tally.Record("host.guest-finished", done && ended,
                 std::string(done ? "the guest ran every group" : "the guest did not finish") + ", qemu "
                     + (ended ? "ended by itself" : "killed after the time limit"));
    // Finds check lines lost on the console: if the guest reports 40 and 39 were taken in, this
    // fails although all 39 may have passed.
    tally.Record("host.every-check-seen", done && guestReported == tally.GuestChecks(),
                 "the guest reported " + std::to_string(guestReported) + " checks, the console carried "
                     + std::to_string(tally.GuestChecks()));
    if (!done)
        std::printf("uart_vm: the guest console is in %s/console.log\n", options.work.c_str());
    return tally.Summarise(done && ended) ? 0 : 1;
}
