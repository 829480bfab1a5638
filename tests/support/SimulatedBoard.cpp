/*
 * Starts the simulated board as a child process and talks to it over its pty as the console would.
 * The constructor launches the program, reads the device path from its first output line and waits
 * for the comN link; Talk then opens that device anew for each call. An empty device path is the
 * one sign that any of these start-up steps failed.
 */
#include "tests/support/SimulatedBoard.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <algorithm>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

int OpenBoardLine(const QString &device)
{
    const int fd = ::open(device.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return -1;
    termios settings = {};
    tcgetattr(fd, &settings);
    // Raw mode turns off echo and line editing; with echo on, the board would get its own replies
    // back as input.
    cfmakeraw(&settings);
    cfsetspeed(&settings, B115200);
    tcsetattr(fd, TCSANOW, &settings);
    return fd;
}

QByteArray ReadBoardLine(int fd, int timeoutMs)
{
    QByteArray got;
    const QDeadlineTimer deadline(timeoutMs);
    while (!got.endsWith('\n') && !deadline.hasExpired()) {
        pollfd p{fd, POLLIN, 0};
        // Waits in slices of at most 50 ms, and the deadline is checked between them. On a timeout
        // the caller gets the part of the line that came.
        if (::poll(&p, 1, int(std::min<qint64>(deadline.remainingTime(), 50))) <= 0)
            continue;
        char buffer[256];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0)
            got.append(buffer, n);
    }
    return got;
}

QString AnnouncedDevice(QProcess &board, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!board.canReadLine() && !deadline.hasExpired())
        board.waitForReadyRead(int(std::min<qint64>(deadline.remainingTime(), 100)));
    const QString first = QString::fromLocal8Bit(board.readLine()).trimmed();
    const QString prefix = QStringLiteral("vantrelo-board: ");
    return first.startsWith(prefix) ? first.mid(prefix.size()) : QString();
}

QStringList BoardFault::Split(const QString &frame, int ms)
{
    // Split("d0000000", 300) gives the two arguments "--split" and "d0000000:300".
    return {QStringLiteral("--split"), frame + QLatin1Char(':') + QString::number(ms)};
}

QStringList BoardFault::BeginLate(const QString &frame, int ms)
{
    return {QStringLiteral("--begin-late"), frame + QLatin1Char(':') + QString::number(ms)};
}

QStringList BoardFault::Drop(const QString &frame)
{
    return {QStringLiteral("--drop"), frame};
}

QStringList BoardFault::Garble(const QString &frame)
{
    return {QStringLiteral("--garble"), frame};
}

SimulatedBoard::SimulatedBoard(PortLinks &links, int port, const QStringList &extraArguments)
{
    const QString link = links.Folder() + QStringLiteral("/com%1").arg(port);
    QFile::remove(link);  // the board never replaces a link it did not make
    m_process.start(QStringLiteral(VANTRELO_BOARD_PATH),
                    QStringList{QStringLiteral("--port"), QString::number(port)} + extraArguments);
    if (!m_process.waitForStarted(5000))
        return;
    m_device = AnnouncedDevice(m_process);
    // The link may appear after the announcement, so it is awaited separately. Without it the
    // console could not reach the board through comN, and the device is cleared to make IsValid
    // false.
    if (!QTest::qWaitFor([&] { return QFileInfo(link).isSymLink(); }, 5000))
        m_device.clear();
}

SimulatedBoard::~SimulatedBoard()
{
    m_process.terminate();
    if (!m_process.waitForFinished(5000))
        m_process.kill();
    m_process.waitForFinished(5000);
}

// Sends a frame only after the previous answer has come or timed out. A silent frame adds an empty
// or partial entry, so answers keep the index of their frames; a failed or short write ends the
// talk and leaves the list shorter than `frames`.
QList<QByteArray> SimulatedBoard::Talk(const QList<QByteArray> &frames) const
{
    QList<QByteArray> answers;
    const int fd = OpenBoardLine(m_device);
    if (fd < 0)
        return answers;
    for (const QByteArray &frame : frames) {
        if (::write(fd, frame.constData(), size_t(frame.size())) != frame.size())
            break;
        answers.append(ReadBoardLine(fd));
    }
    ::close(fd);
    return answers;
}
