/*
 * Launches the command-line tool as a real process, either waiting to collect its exit and output
 * or leaving it running with its output sent to a file. Two helpers check for and arrange a run as
 * an unprivileged user.
 */
#include "tests/cli/CliRun.h"

#include <QFile>
#include <QFileInfo>

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

CliResult RunCli(const QStringList &arguments, const QString &workingDirectory,
                 const std::function<void(QProcess &)> &prepare)
{
    constexpr int TimeoutMs = 60000;
    QProcess process;
    process.setWorkingDirectory(workingDirectory);
    if (prepare)
        prepare(process);
    process.start(QStringLiteral(VANTRELO_CLI_PATH), arguments);
    CliResult result;
    // A tool that cannot start leaves the defaults, so callers see finished false and exit code
    // -1.
    if (!process.waitForStarted(5000))
        return result;
    result.finished = process.waitForFinished(TimeoutMs) && process.exitStatus() == QProcess::NormalExit;
    if (!result.finished) {
        process.kill();
        process.waitForFinished(5000);
    }
    result.exitCode = process.exitCode();
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    return result;
}

bool NobodyCanRunTheTool()
{
    // Every folder on the way and the program itself must let others through.
    QString path = QFileInfo(QStringLiteral(VANTRELO_CLI_PATH)).absoluteFilePath();
    while (!path.isEmpty() && path != QLatin1String("/")) {
        struct stat info = {};
        // A folder needs the same execute bit as the program, there meaning permission to pass
        // through.
        if (::stat(QFile::encodeName(path).constData(), &info) != 0 || !(info.st_mode & S_IXOTH))
            return false;
        path = QFileInfo(path).absolutePath();
    }
    return true;
}

bool RunAsNobodyWhenRoot(QProcess &process)
{
    if (::geteuid() != 0)
        return false;
    process.setChildProcessModifier([] {
        constexpr gid_t Nobody = 65534;
        // Groups go first, since after setuid the process has no right left to change them; _exit
        // ends the forked child without running the parent's exit handlers.
        if (::setgroups(0, nullptr) != 0 || ::setgid(Nobody) != 0 || ::setuid(Nobody) != 0)
            ::_exit(127);
    });
    return true;
}

void StartCli(QProcess &process, const QStringList &arguments, const QString &workingDirectory,
              const QString &outputFile)
{
    process.setWorkingDirectory(workingDirectory);
    process.setStandardOutputFile(outputFile);
    process.start(QStringLiteral(VANTRELO_CLI_PATH), arguments);
}
