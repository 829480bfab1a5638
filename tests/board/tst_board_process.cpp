// The real vantrelo-board executable: its comN link, its greeting on the device it
// announces, and its refusal to replace a link it did not make.

#include "tests/support/PortLinks.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QtTest>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace {

// Opens the console's end of the board's line raw at 115200 baud.
int OpenLine(const QString &device)
{
    const int fd = ::open(device.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return -1;
    termios settings{};
    tcgetattr(fd, &settings);
    cfmakeraw(&settings);
    cfsetspeed(&settings, B115200);
    tcsetattr(fd, TCSANOW, &settings);
    return fd;
}

// Reads until the text ends with "\r\n" or two seconds have passed.
QByteArray ReadLine(int fd)
{
    QByteArray got;
    QElapsedTimer clock;
    clock.start();
    while (!got.endsWith("\r\n") && clock.elapsed() < 2000) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0)
            continue;
        char buffer[256];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0)
            got.append(buffer, n);
    }
    return got;
}

}  // namespace

class BoardProcessTest : public QObject {
    Q_OBJECT

private slots:
    void LinksAnswersAndUnlinksOnTerm();
    void RefusesALinkItDidNotMake();
};

void BoardProcessTest::LinksAnswersAndUnlinksOnTerm()
{
    PortLinks links;  // the board inherits its private XDG_CONFIG_HOME
    const QString link = links.Folder() + QStringLiteral("/com1");
    QVERIFY(QFile::remove(link));

    QProcess board;
    board.start(QStringLiteral(VANTRELO_BOARD_PATH), {QStringLiteral("--port"), QStringLiteral("1")});
    QVERIFY(board.waitForStarted());
    QVERIFY(board.waitForReadyRead(5000));
    while (!board.canReadLine() && board.waitForReadyRead(2000)) { }
    const QString first = QString::fromLocal8Bit(board.readLine()).trimmed();
    QVERIFY2(first.startsWith(QStringLiteral("vantrelo-board: /dev/")), qPrintable(first));
    const QString device = first.mid(int(qstrlen("vantrelo-board: ")));

    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(QFileInfo(link).symLinkTarget(), device);

    const int fd = OpenLine(device);
    QVERIFY(fd >= 0);
    QCOMPARE(::write(fd, "X0000000", 8), ssize_t(8));
    QCOMPARE(ReadLine(fd), QByteArray("Vantrelo board v1.1 ready\r\n"));
    // The board keeps serving after the console closes and reopens the line.
    ::close(fd);
    const int again = OpenLine(device);
    QVERIFY(again >= 0);
    QCOMPARE(::write(again, "C0071000", 8), ssize_t(8));
    QCOMPARE(ReadLine(again), QByteArray("Read done\r\n"));
    ::close(again);

    board.terminate();  // SIGTERM
    QVERIFY(board.waitForFinished(5000));
    QCOMPARE(board.exitStatus(), QProcess::NormalExit);
    QCOMPARE(board.exitCode(), 0);
    QVERIFY(!QFileInfo(link).isSymLink());
}

void BoardProcessTest::RefusesALinkItDidNotMake()
{
    PortLinks links;  // com2 already links to a missing device
    const QString link = links.Folder() + QStringLiteral("/com2");
    const QString before = QFileInfo(link).symLinkTarget();

    QProcess board;
    board.start(QStringLiteral(VANTRELO_BOARD_PATH), {QStringLiteral("--port"), QStringLiteral("2")});
    QVERIFY(board.waitForFinished(5000));
    QCOMPARE(board.exitStatus(), QProcess::NormalExit);
    QVERIFY(board.exitCode() != 0);
    const QString error = QString::fromLocal8Bit(board.readAllStandardError());
    QVERIFY2(
        error.contains(QStringLiteral("Could not link com2 (") + link + QStringLiteral(" already exists)")),
        qPrintable(error));
    QCOMPARE(QFileInfo(link).symLinkTarget(), before);
}

QTEST_GUILESS_MAIN(BoardProcessTest)
#include "tst_board_process.moc"
