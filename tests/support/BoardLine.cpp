/*
 * Sets up port 1 in the links folder, either as a link to the pseudo-terminal or as the address of
 * a server in front of it.
 */
#include "tests/support/BoardLine.h"

#include <csignal>
#include <thread>

BoardLine::BoardLine(Carrier carrier)
{
    if (carrier == Carrier::Device) {
        links.Link(1, board.DevicePath());
        return;
    }
    server.emplace(board.DevicePath(),
                   carrier == Carrier::Rfc2217 ? Ser2net::Option::ComPort : Ser2net::Option::RawBytes);
    WritePortAddress(links.Folder(), 1, server->Address());
}

bool BoardLine::IsReady(QString &why) const
{
    if (!server || server->IsListening())
        return true;
    why = server->Log();
    return false;
}

void BoardLine::WhileServerStalls(std::chrono::milliseconds stall, const std::function<void()> &run)
{
    const auto pid = pid_t(server ? server->ProcessId() : 0);
    // kill() with a PID of 0 would signal the caller's whole process group, so without a running
    // server `run` goes ahead unstalled.
    if (pid <= 0 || ::kill(pid, SIGSTOP) != 0) {
        run();
        return;
    }
    std::thread resume([pid, stall] {
        std::this_thread::sleep_for(stall);
        ::kill(pid, SIGCONT);
    });
    run();
    // Waiting here means the server has been told to continue before the caller goes on.
    resume.join();
}
