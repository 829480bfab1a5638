// The real vantrelo-board executable: its comN link, its greeting on the device it
// announces, and its refusal to replace a link it did not make.

#include "tests/support/PortLinks.h"
#include "tests/support/SimulatedBoard.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QtTest>

#include <unistd.h>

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
    const QString device = AnnouncedDevice(board);
    QVERIFY2(device.startsWith(QStringLiteral("/dev/")), qPrintable(device));

    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(QFileInfo(link).symLinkTarget(), device);

    const int fd = OpenBoardLine(device);
    QVERIFY(fd >= 0);
    QCOMPARE(::write(fd, "X0000000", 8), ssize_t(8));
    QCOMPARE(ReadBoardLine(fd), QByteArray("Vantrelo board v1.1 ready\r\n"));
    // The board keeps serving after the console closes and reopens the line.
    ::close(fd);
    const int again = OpenBoardLine(device);
    QVERIFY(again >= 0);
    QCOMPARE(::write(again, "C0071000", 8), ssize_t(8));
    QCOMPARE(ReadBoardLine(again), QByteArray("Read done\r\n"));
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
