#include "GuestLink.h"
#include "GuestReport.h"
#include "GuestSuites.h"

#include "tests/serial/uart_vm/FarEndProtocol.h"

#include <chrono>
#include <cstdio>
#include <thread>

using namespace std::chrono_literals;

namespace {

constexpr auto TakeTimeout = 5s;
constexpr auto HangUpTimeout = 30s;

// The card's QEMU device id; the host pulls it when asked on the console.
const char *const CardId = "card";

bool WaitFor(SerialPort &port, std::chrono::seconds timeout, bool (*done)(SerialPort &))
{
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < end) {
        if (done(port))
            return true;
        std::this_thread::sleep_for(10ms);
    }
    return done(port);
}

}  // namespace

// The card goes while the port is open and holds bytes it has taken but not yet
// handed out: those still come, writes fail, closing works, and the port then
// does not exist.
void RunUnplugChecks()
{
    if (CardDevice().empty()) {
        Check("unplug.card-present", false, "no PCI serial card in the guest");
        return;
    }
    SerialPort port;
    const SerialCode opened = OpenWith(port, CardPort, "9600,N,8,1");
    const bool greeted = opened == SerialCode::Ok && Greet(port);
    if (greeted)
        port.SetOutput(FarEnd::KeepRequest);
    const size_t kept = FarEnd::KeepReply.size();
    const bool taken = greeted && WaitFor(port, TakeTimeout, [](SerialPort &p) {
                           p.Refill();
                           return size_t(p.InBufferCount()) >= FarEnd::KeepReply.size();
                       });
    Check("unplug.card-open", taken,
          "open=" + Num(opened) + " host answered=" + Num(greeted) + " waiting=" + Num(port.InBufferCount())
              + "/" + Num(long(kept)));
    if (!taken)
        return;

    std::printf("%s%s\n", FarEnd::UnplugRequest.c_str(), CardId);
    std::fflush(stdout);
    // The component notices the hang-up when it next asks the kernel for input.
    const bool hungUp = WaitFor(port, HangUpTimeout, [](SerialPort &p) {
        p.Refill();
        return p.HungUp();
    });
    Check("unplug.hang-up-seen", hungUp,
          "HungUp=" + Num(port.HungUp()) + " PortOpen=" + Num(port.PortOpen()));

    port.SetInputLen(0);
    std::string delivered;
    const SerialCode read = port.Input(delivered);
    Check("unplug.taken-bytes-delivered", read == SerialCode::Ok && delivered == FarEnd::KeepReply,
          "Input=" + Num(read) + " gave " + Num(long(delivered.size())) + " of " + Num(long(kept)) + " bytes"
              + (delivered == FarEnd::KeepReply ? " exact" : " WRONG"));
    const SerialCode written = port.SetOutput("after the card went\n");
    Check("unplug.write-fails", written == SerialCode::LineHungUp, "write=" + Num(written) + " (want 8022)");
    const SerialCode closed = port.SetPortOpen(false);
    Check("unplug.close", closed == SerialCode::Ok && !port.PortOpen(),
          "close=" + Num(closed) + " PortOpen=" + Num(port.PortOpen()));
    const SerialCode reopened = port.SetPortOpen(true);
    Check("unplug.reopen-no-such-port", reopened == SerialCode::NoSuchPort && !port.PortOpen(),
          "open again=" + Num(reopened) + " (want 8002) PortOpen=" + Num(port.PortOpen()));
}
