/*
 * Checks what opening, changing and closing do to DTR and RTS, and what happens when a held port
 * is opened a second time. The second opener is either another port in this process or this
 * program run again as a child, which sends its uid and result code back through a pipe.
 * HeldPortCase takes the opener as a callable that returns an empty text for the expected refusal,
 * or else a description of what went wrong. Around that call it reads the modem control register,
 * and afterwards it exchanges a block to show that the holder still works.
 */
#include "GuestLink.h"
#include "GuestReport.h"
#include "GuestSuites.h"
#include "UartRegisters.h"

#include <cerrno>
#include <csignal>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int OtherUser = 1000;
constexpr int ChildTimeoutMs = 10000;

std::string Lines(int mcr)
{
    if (mcr < 0)
        return "unreadable";
    return std::string("DTR ") + ((mcr & McrDtr) ? "up" : "down") + ", RTS "
           + ((mcr & McrRts) ? "up" : "down");
}

struct ChildOpen {
    bool ran = false;
    bool asUser = false;  // the child really ran as the other user
    SerialCode code = SerialCode::DeviceFailed;  // until the child reports one
};

// Runs this program again as `uid` to open the line once; the child reports its
// uid and the code through a pipe. Bounded: a child that hangs is killed.
ChildOpen OpenInOtherProcess(const char *self, int uid)
{
    // Every early return hands back this default, whose `ran` is false, so a failed pipe or fork
    // is reported as an opener that did not report.
    ChildOpen result;
    int fds[2];
    if (::pipe(fds) != 0)
        return result;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(fds[0]);
        // The group changes first, because once setuid has given up root the process may no longer
        // change its group. Uid 0 skips both and stays as it is.
        if (uid != 0 && (::setgid(gid_t(uid)) != 0 || ::setuid(uid_t(uid)) != 0))
            ::_exit(90);
        // The pipe's write end stays open across exec, so its number passed as text is enough for
        // the new program to find it.
        const std::string fd = std::to_string(fds[1]);
        ::execl(self, self, "open-once", fd.c_str(), static_cast<char *>(nullptr));
        ::_exit(91);
    }
    ::close(fds[1]);
    if (child < 0) {
        ::close(fds[0]);
        return result;
    }
    std::string reply;
    pollfd readable{fds[0], POLLIN, 0};
    char buffer[64];
    // The parent has closed its own write end, so the child's exit brings end of file and a zero
    // read. The timeout applies to each wait, not to the whole loop: every piece that arrives
    // starts another 10 seconds.
    while (::poll(&readable, 1, ChildTimeoutMs) > 0) {
        const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        if (n <= 0)
            break;
        reply.append(buffer, size_t(n));
    }
    ::close(fds[0]);
    int status = 0;
    // Zero means the child has not exited yet. It is killed and then reaped, so no process stays
    // behind. A child caught between its report and its exit loses nothing, as the reply has
    // already been read.
    if (::waitpid(child, &status, WNOHANG) == 0) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
    }
    int childUid = -1;
    int code = -1;
    // A reply of "1000 8010" gives uid 1000 and the code for a port in use. Anything less than two
    // numbers, such as the empty reply after a failed exec, leaves `ran` false.
    if (std::sscanf(reply.c_str(), "%d %d", &childUid, &code) == 2) {
        result.ran = true;
        result.asUser = childUid == uid;
        result.code = static_cast<SerialCode>(code);
    }
    return result;
}

// One holder, freshly opened so its lines start as the component sets them, meets
// one second opener; the holder must keep its lines, its exclusive hold and a
// working line.
template <typename SecondOpen> void HeldPortCase(const std::string &who, SecondOpen secondOpen)
{
    const UartRegisters uart(LineDevice());
    SerialPort holder;
    const SerialCode held = OpenWith(holder, LinePort, "9600,N,8,1");
    const int before = uart.ModemControl();
    // The opener has to finish between the two register reads; otherwise `after` would not show
    // what the attempt did to the holder's lines.
    const std::string refusal = secondOpen();
    const int after = uart.ModemControl();
    Check("second-open." + who + ".code", held == SerialCode::Ok && holder.PortOpen() && refusal.empty(),
          "holder open=" + Num(held) + (refusal.empty() ? " second refused with 8010" : " " + refusal));
    // Two failed reads would both be -1 and compare equal, so the first must be a real reading.
    Check("second-open." + who + ".lines",
          held == SerialCode::Ok && before >= 0
              && (before & (McrDtr | McrRts)) == (after & (McrDtr | McrRts)),
          "holder's lines before: " + Lines(before) + " (MCR " + Hex(before) + "), after: " + Lines(after)
              + " (MCR " + Hex(after) + ")");
    const BlockExchange block = ExchangeBlock(holder, "H" + who, true);
    Check("second-open." + who + ".holder-works",
          block.writeCode == SerialCode::Ok && block.hostGotExact && block.backExact,
          "bytes both ways after the refused open: "
              + std::string(block.hostGotExact && block.backExact ? "exact" : "WRONG")
              + " write=" + Num(block.writeCode));
    holder.SetPortOpen(false);
}

// "" when the second open was refused as in use and left the port closed.
std::string Judge(bool ran, SerialCode code, bool leftOpen)
{
    if (!ran)
        return "the second opener did not report";
    if (code == SerialCode::PortInUse && !leftOpen)
        return "";
    return "second open=" + Num(code) + " (want 8010)" + (leftOpen ? " and left open" : "");
}

std::string FromOtherProcess(const char *self, int uid)
{
    const ChildOpen child = OpenInOtherProcess(self, uid);
    // A child under the wrong uid would test a different case, so its code is not judged at all.
    if (child.ran && !child.asUser)
        return "the child did not run as uid " + Num(uid);
    // The child does not report whether its port stayed open, so only the code counts here.
    return Judge(child.ran, child.code, false);
}

}  // namespace

void RunModemLineChecks()
{
    const UartRegisters uart(LineDevice());
    SerialPort port;
    const SerialCode opened = OpenWith(port, LinePort, "9600,N,8,1");
    const int open = uart.ModemControl();
    // Comparing under the mask for both lines demands DTR up and RTS down together, whatever the
    // other bits hold.
    Check("modem.open", opened == SerialCode::Ok && open >= 0 && (open & (McrDtr | McrRts)) == McrDtr,
          "open=" + Num(opened) + " " + Lines(open) + " (MCR " + Hex(open) + "; want DTR up, RTS down)");
    const SerialCode changed = port.SetSettings("2400,E,7,2");
    const int afterChange = uart.ModemControl();
    Check("modem.after-settings-change",
          changed == SerialCode::Ok && (afterChange & (McrDtr | McrRts)) == McrDtr,
          "SetSettings=" + Num(changed) + " " + Lines(afterChange) + " (MCR " + Hex(afterChange) + ")");
    const SerialCode closed = port.SetPortOpen(false);
    const int down = uart.ModemControl();
    Check("modem.closed", closed == SerialCode::Ok && down >= 0 && (down & (McrDtr | McrRts)) == 0,
          "close=" + Num(closed) + " " + Lines(down) + " (MCR " + Hex(down) + "; want both down)");
}

void RunSecondOpenChecks(const char *self)
{
    HeldPortCase("root.same", [] {
        // This port is destroyed when the lambda returns, before the holder's lines are read
        // again, so the effects of its destructor are covered too.
        SerialPort second;
        const SerialCode code = OpenWith(second, LinePort, "9600,N,8,1");
        return Judge(true, code, second.PortOpen());
    });
    HeldPortCase("root.other", [self] { return FromOtherProcess(self, 0); });
    HeldPortCase("user.other", [self] { return FromOtherProcess(self, OtherUser); });

    // Once the holder lets go, the port is free again.
    SerialPort first;
    SerialPort second;
    const SerialCode held = OpenWith(first, LinePort, "9600,N,8,1");
    const SerialCode refused = OpenWith(second, LinePort, "9600,N,8,1");
    first.SetPortOpen(false);
    // The number and settings given in the refused attempt are still in place, so opening again
    // needs no OpenWith.
    const SerialCode after = second.SetPortOpen(true);
    Check("second-open.free-after-close",
          held == SerialCode::Ok && refused == SerialCode::PortInUse && after == SerialCode::Ok,
          "first=" + Num(held) + " second while held=" + Num(refused) + " second after close=" + Num(after));
    second.SetPortOpen(false);
}

int OpenOnceAndReport(int reportFd)
{
    SerialPort port;
    const SerialCode code = OpenWith(port, LinePort, "9600,N,8,1");
    const std::string reply = Num(::getuid()) + " " + Num(code) + "\n";
    // A short write counts as failure. The port is still in scope here, so if the open succeeded
    // the line is held until this function returns.
    const bool written = ::write(reportFd, reply.data(), reply.size()) == ssize_t(reply.size());
    ::close(reportFd);
    return written ? 0 : 1;
}
