/*
 * Handles command-line arguments in two passes around the toolkit's start: the first answers help
 * and version requests, the second rejects whatever remains. Both return an exit status when the
 * program should end and nullopt when it should go on.
 */
#include "app/CommandLine.h"

#include "serial/PortMap.h"
#include "settings/SettingsFile.h"

#include <QDir>

#include <cstdio>
#include <cstring>

namespace {

constexpr int UsageError = 2;

void PrintUsage()
{
    // Both paths are held in named byte arrays because printf() gets bare pointers into them,
    // which must stay valid until it returns. The conversion gives the terminal's local encoding.
    const QByteArray ports = QDir::toNativeSeparators(PortLinkFolder()).toLocal8Bit();
    const QByteArray settings
        = QDir::toNativeSeparators(QDir::current().absoluteFilePath(QString::fromLatin1(SettingsFileName)))
              .toLocal8Bit();
    std::printf("Usage: vantrelo [-h|--help] [--version]\n"
                "\n"
                "A desktop console for the Vantrelo board on an RS232 line: open and close the\n"
                "line, send commands and watch what the board sends, drive it with five motion\n"
                "buttons, and read and write its flags, alarm, date and time.\n"
                "\n"
                "Ports: Comm1 to Comm4 are port numbers 1 to 4. Port N reaches the device or\n"
                "the rfc2217:// or tcp:// address that the link comN in the port folder names,\n"
                "  %s\n"
                "else the Nth serial port of this machine (USB adapters first).\n"
                "\n"
                "Settings: the port, the line settings and the delay factor are kept in\n"
                "Setting.ini in the working folder, read at start and written on close:\n"
                "  %s\n"
                "\n"
                "  -h, --help     this text\n"
                "      --version  the version\n"
                "The toolkit's own options (-platform, -style, ...) are taken as well.\n"
                "See also vantrelo-cli(1) and vantrelo-board(1).\n",
                ports.constData(), settings.constData());
}

}  // namespace

std::optional<int> AnswerInfoArguments(int argc, char *argv[])
{
    // Starts at 1 to skip the program name. The first match wins, whatever surrounds it:
    // "--version --help" prints just the version.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            PrintUsage();
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("vantrelo %s\n", VANTRELO_VERSION);
            return 0;
        }
    }
    return std::nullopt;
}

std::optional<int> RefuseLeftoverArguments(int argc, char *argv[])
{
    // The count must be the one the toolkit has already reduced, or its own options would be
    // refused here.
    if (argc <= 1)
        return std::nullopt;
    // Just the first leftover is named: for "-x foo" the message says unknown option '-x' and the
    // status is 2. An empty argument has its terminator at index 0, so it counts as an unexpected
    // argument.
    const bool option = argv[1][0] == '-';
    std::fprintf(stderr, "vantrelo: %s '%s' (try vantrelo --help)\n",
                 option ? "unknown option" : "unexpected argument", argv[1]);
    return UsageError;
}
