/*
 * Holds the help text as one raw string and returns it as a new std::string, leaving the printing
 * to the caller. The text is plain data, tied to the parser and the commands by nothing but its
 * wording. A changed option, default or exit status therefore has to be changed here by hand as
 * well.
 */
#include "cli/CliOptions.h"

// Some values told here are set elsewhere: Comm1, 1200,N,8,1 and factor 1 are the initial members
// of LineChoice, and 0, 1 and 2 are the constants in ExitCode.
std::string CliUsage()
{
    return R"(Usage: vantrelo-cli [OPTIONS] COMMAND [ARGS]

Talks to the Vantrelo board on its serial line, from scripts and timers.

Commands:
  ports                     Comm1 to Comm4: the device each reaches and whether it
                            can be opened now (nothing is opened)
  read [--json]             the board's settings, one "name: value" a line, or one
                            JSON object; a value the board gave no usable answer
                            for is "unknown" (null in JSON) and the exit status 1
  apply [CHANGES]           reads the board, changes what the options name, writes
                            the settings back and reads them again to check what
                            the board kept (not with --no-verify)
      --lamp-beep on|off  --modality-beep on|off  --crash-beep on|off
      --explorer on|off   --alarm HH:MM  --alarm-on on|off
      --date DD/MM/YY     --time HH:MM:SS  --now (date and time of this computer)
      --no-verify
  drive F|B|L|R|S [--speed 0-9]
                            enters driving mode and moves (speed 5 unless given)
  send TEXT [--wait SECONDS]
                            writes TEXT as it stands (escapes \r \n \t \\ \xHH) and
                            prints what the board sends within the wait (1 s)
  monitor [--hex] [--timestamps]
                            prints everything the board sends until Ctrl+C or the
                            line hangs up
  bridge [BROKER OPTIONS]   holds the line and puts the board on an MQTT broker
                            under vantrelo/NAME/: state, availability, received;
                            commands on set, drive and send; Home Assistant
                            discovery (until Ctrl+C or SIGTERM)
      --broker HOST[:PORT]  (localhost; port 1883, 8883 with TLS)
      --user NAME --password-file FILE  (the password's first line)
      --cafile FILE [--cert FILE --key FILE]  TLS, the broker checked against FILE
      --name NAME  (the device's name)  --refresh INTERVAL (10m)  --no-discovery

Line options (defaults from Setting.ini in the working folder, else Comm1,
1200,N,8,1 and factor 1):
  --port N                  Comm N: the comN link of the port map, else the
                            machine's Nth serial port
  --device PATH             a serial device by its path
  --line TEXT               line settings such as 9600,N,8,1
  --delay F                 the pause factor after each frame
  --settings FILE           read the defaults from FILE instead of Setting.ini

  -h, --help                this text
  -V, --version             the version

Options may stand before or after the command; "--" ends them.
Exit status: 0 success, 1 the line or the board failed, 2 usage error.
)";
}
