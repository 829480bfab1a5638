#include "tests/cli/CliRun.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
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

SimulatedBoard::SimulatedBoard(PortLinks &links, int port, const QStringList &extraArguments)
{
    QFile::remove(links.Folder() + QStringLiteral("/com%1").arg(port));  // the board never replaces a link
    m_process.start(QStringLiteral(VANTRELO_BOARD_PATH),
                    QStringList{QStringLiteral("--port"), QString::number(port)} + extraArguments);
    if (!m_process.waitForStarted(5000))
        return;
    QElapsedTimer clock;
    clock.start();
    while (!m_process.canReadLine() && clock.elapsed() < 5000)
        m_process.waitForReadyRead(100);
    const QString first = QString::fromLocal8Bit(m_process.readLine()).trimmed();
    const QString prefix = QStringLiteral("vantrelo-board: ");
    if (first.startsWith(prefix))
        m_device = first.mid(prefix.size());
    QTRY_VERIFY(QFileInfo(links.Folder() + QStringLiteral("/com%1").arg(port)).isSymLink());
}

SimulatedBoard::~SimulatedBoard()
{
    m_process.terminate();
    if (!m_process.waitForFinished(5000))
        m_process.kill();
    m_process.waitForFinished(5000);
}

QList<QByteArray> SimulatedBoard::Talk(const QList<QByteArray> &frames) const
{
    QList<QByteArray> answers;
    const int fd = ::open(m_device.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return answers;
    termios settings{};
    tcgetattr(fd, &settings);
    cfmakeraw(&settings);
    cfsetspeed(&settings, B115200);
    tcsetattr(fd, TCSANOW, &settings);
    for (const QByteArray &frame : frames) {
        if (::write(fd, frame.constData(), size_t(frame.size())) != frame.size())
            break;
        QByteArray got;
        QElapsedTimer clock;
        clock.start();
        while (!got.endsWith('\n') && clock.elapsed() < 2000) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0)
                continue;
            char buffer[256];
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n > 0)
                got.append(buffer, n);
        }
        answers.append(got);
    }
    ::close(fd);
    return answers;
}
