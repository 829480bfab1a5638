// vantrelo-cli: the board from scripts and timers, on the same core as the window.

#include "cli/CliOptions.h"
#include "cli/CliOutput.h"
#include "cli/Commands.h"

#include <QString>

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char **argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    const CliParse parsed = ParseCliOptions(args);
    if (!parsed.options) {
        const QString error = QString::fromLocal8Bit(parsed.error.c_str());
        return Fail(ExitCode::Usage,
                    parsed.pointToHelp ? error + QStringLiteral(" (see vantrelo-cli --help)") : error);
    }
    // Help is looked at first, so with both flags set only the usage is printed; neither flag
    // reaches RunCommand.
    if (parsed.options->help) {
        WriteOut(CliUsage());
        return ExitCode::Ok;
    }
    if (parsed.options->version) {
        // The version macro has to be a string literal, as it is joined to its neighbours at
        // compile time.
        WriteOut("vantrelo-cli " VANTRELO_VERSION "\n");
        return ExitCode::Ok;
    }
    return RunCommand(*parsed.options);
}
