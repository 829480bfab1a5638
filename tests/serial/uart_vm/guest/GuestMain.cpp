// Runs inside the test guest against the kernel's 8250 driver, through the serial
// component's public interface. Prints one CHECK line per check on the console
// and "DONE <checks> <failed>" at the end; the host collects them.
#include "GuestLink.h"
#include "GuestReport.h"
#include "GuestSuites.h"

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char **argv)
{
    if (argc == 3 && std::string(argv[1]) == "open-once")
        return OpenOnceAndReport(std::atoi(argv[2]));

    {
        SerialPort port;
        const SerialCode opened = OpenWith(port, LinePort, "9600,N,8,1");
        const bool greeted = opened == SerialCode::Ok && Greet(port);
        Check("host-answers", greeted, "open=" + Num(opened) + " on " + LineDevice());
        if (!greeted) {
            ReportDone();
            return 1;
        }
    }
    RunLineSettingsChecks();
    RunRefusalChecks();
    RunModemLineChecks();
    RunModemControlChecks();
    RunSecondOpenChecks(argv[0]);
    RunUnplugChecks();
    SayFarewell();
    ReportDone();
    return 0;
}
