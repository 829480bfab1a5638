// The real vantrelo-board executable: its comN link, its greeting on the device it
// announces, its refusal to replace a link it did not make, and the faults it plays
// on its replies.

#include "tests/support/PauseBounds.h"
#include "tests/support/PortLinks.h"
#include "tests/support/SimulatedBoard.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QtTest>

#include <poll.h>
#include <unistd.h>

using namespace std::chrono;

namespace {

// What came on the line, with the time each byte came after `from`.
struct Arrival {
    QByteArray bytes;
    QList<nanoseconds> after;
};

// Reads until `count` bytes have come or `timeoutMs` has passed.
Arrival ReadArrival(int fd, qsizetype count, steady_clock::time_point from, int timeoutMs)
{
    Arrival arrival;
    const QDeadlineTimer deadline(timeoutMs);
    while (arrival.bytes.size() < count && !deadline.hasExpired()) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, int(std::min<qint64>(deadline.remainingTime(), 50))) <= 0)
            continue;
        char buffer[256];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        const nanoseconds came = steady_clock::now() - from;
        for (ssize_t i = 0; i < n; ++i)
            arrival.after.append(came);
        if (n > 0)
            arrival.bytes.append(buffer, n);
    }
    return arrival;
}

}  // namespace

class BoardProcessTest : public QObject {
    Q_OBJECT

private slots:
    void LinksAnswersAndUnlinksOnTerm();
    void RefusesALinkItDidNotMake();
    void RepliesWithFaults_data();
    void RepliesWithFaults();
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

void BoardProcessTest::RepliesWithFaults_data()
{
    QTest::addColumn<QStringList>("faults");
    QTest::addColumn<QList<QByteArray>>("frames");  // each written once the reply before it came
    QTest::addColumn<QList<QByteArray>>("replies");
    // From this byte of the last reply on it comes lateMs after its frame, the bytes
    // before it at once; -1: the whole reply at once.
    QTest::addColumn<int>("lateFrom");
    QTest::addColumn<int>("lateMs");

    QTest::newRow("split reply arrives in two parts with the gap")
        << BoardFault::Split("C0100000", 400) << QList<QByteArray>{"C0100000"}
        << QList<QByteArray>{"0100:00\n"} << 4 << 400;
    QTest::newRow("begun late arrives whole after the delay")
        << BoardFault::BeginLate("C005", 400) << QList<QByteArray>{"C0052000"}
        << QList<QByteArray>{"0052:0\n"} << 0 << 400;
    QTest::newRow("of two frames back to back only the matching one's reply is late")
        << BoardFault::BeginLate("C0051", 400) << QList<QByteArray>{"C0050000C0051000"}
        << QList<QByteArray>{"0050:0\n0051:0\n"} << 7 << 400;
    QTest::newRow("dropped frame gives nothing while the next frame is answered, and still took effect")
        << BoardFault::Drop("E0050") << QList<QByteArray>{"E0050010", "C0050000"}
        << QList<QByteArray>{"", "0050:1\n"} << -1 << 0;
    QTest::newRow("garbled date has no digit at the value places")
        << BoardFault::Garble("d0000000") << QList<QByteArray>{"D0102070", "d0000000"}
        << QList<QByteArray>{"Date 01/02/07\r\n", "xx/xx/xx\r\n"} << -1 << 0;
    // Noon first, so that the date cannot move on past midnight during the row.
    QTest::newRow("refused date is answered with the error and the kept date is read back")
        << QStringList{} << QList<QByteArray>{"T1200000", "D0102070", "D3102260", "d0000000"}
        << QList<QByteArray>{"Time 12:00:00\r\n", "Date 01/02/07\r\n", "ERR bad date: D3102260\r\n",
                             "01/02/07\r\n"}
        << -1 << 0;
}

void BoardProcessTest::RepliesWithFaults()
{
    QFETCH(QStringList, faults);
    QFETCH(QList<QByteArray>, frames);
    QFETCH(QList<QByteArray>, replies);
    QFETCH(int, lateFrom);
    QFETCH(int, lateMs);

    PortLinks links;
    const SimulatedBoard board(links, 1, faults);
    QVERIFY(board.IsValid());
    const int fd = OpenBoardLine(board.Device());
    QVERIFY(fd >= 0);
    const auto closeLine = qScopeGuard([fd] { ::close(fd); });

    Arrival last;
    for (qsizetype i = 0; i < frames.size(); ++i) {
        const auto wrote = steady_clock::now();
        QCOMPARE(::write(fd, frames[i].constData(), size_t(frames[i].size())), ssize_t(frames[i].size()));
        // No reply is waited for as long as a console's pause after its frame; a
        // reply that came all the same shows there or before the next reply.
        const bool none = replies[i].isEmpty();
        last = ReadArrival(fd, none ? 1 : replies[i].size(), wrote, none ? 50 : 3000);
        QCOMPARE(last.bytes, replies[i]);
    }
    if (lateFrom < 0)
        return;
    if (lateFrom > 0) {
        const QString missed = PauseMissesItsRule(last.after[lateFrom - 1], 0ms);
        QVERIFY2(missed.isEmpty(), qPrintable(QStringLiteral("first part: ") + missed));
    }
    const QString missed = PauseMissesItsRule(last.after[lateFrom], milliseconds(lateMs));
    QVERIFY2(missed.isEmpty(), qPrintable(QStringLiteral("late part: ") + missed));
}

QTEST_GUILESS_MAIN(BoardProcessTest)
#include "tst_board_process.moc"
