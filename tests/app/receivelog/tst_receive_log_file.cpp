/*
 * Checks that the receive log copies to a file exactly the bytes that arrive between start and
 * stop, and how it gives up when it can't write. The first test runs the whole form, with a second
 * thread sending as the board; the others use a bare ReceiveLog and call Append themselves. Data
 * reaches the disk some time after it is appended, so checks made during logging poll with QTRY
 * macros, while after StopLogging the file is read at once.
 */
#include "app/Form1.h"
#include "app/receivelog/ReceiveLog.h"
#include "tests/support/FormControls.h"
#include "tests/support/TestConsole.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <thread>

namespace {

// A file that can't be opened gives an empty array, just as an empty file does, so a caller can
// poll its size.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Numbered lines with every byte the receive poll passes on (10 to 255) among them.
QByteArray flood(int lines)
{
    QByteArray bytes;
    for (int i = 0; i < lines; ++i) {
        bytes += QByteArray::number(i).rightJustified(7, '0');
        bytes += char(10 + i % 246);
        bytes += "\r\n";
    }
    return bytes;
}

QLabel *logMark(ReceiveLog &log)
{
    for (QLabel *label : log.viewport()->findChildren<QLabel *>())
        if (label->text().contains("LOG"))
            return label;
    return nullptr;
}

}  // namespace

class TestReceiveLogFile : public QObject {
    Q_OBJECT
private slots:
    void LogsWhatTheBoardSendsExactly();
    void AppendsFromStartToStop();
    void StopsWithAMessageWhenTheFileCannotBeWritten_data();
    void StopsWithAMessageWhenTheFileCannotBeWritten();
};

void TestReceiveLogFile::LogsWhatTheBoardSendsExactly()
{
    TestConsole console;
    Form1 &form = console.Form();
    console.SetLine(QStringLiteral("115200"), QStringLiteral("1"));
    Ui(form).connectAction->trigger();
    QCOMPARE(console.board.Receive(8), QByteArray("X0000000"));
    const QString path = console.WorkingDirectory() + "/board.log";
    QVERIFY(Ui(form).receiveLog->StartLogging(path));
    QVERIFY(logMark(*Ui(form).receiveLog) && logMark(*Ui(form).receiveLog)->isVisible());
    QVERIFY(logMark(*Ui(form).receiveLog)->toolTip().contains(path));

    const QByteArray sent = flood(30000);  // 330 KB, far more than one tick takes
    std::atomic<bool> sentAll{false};
    // Sending needs its own thread because this one must run the event loop, inside the QTRY
    // macros, for the form to receive. Both threads use the flag, so it is atomic.
    std::thread board([&] { sentAll = console.board.Send(sent); });
    QTRY_VERIFY_WITH_TIMEOUT(sentAll, 20000);
    board.join();
    QTRY_COMPARE_WITH_TIMEOUT(Ui(form).receiveLog->Size(), sent.size(), 10000);
    QCOMPARE(Ui(form).receiveLog->Text(), sent);
    // Flushed within a second, while logging goes on.
    QTRY_COMPARE_WITH_TIMEOUT(readFile(path).size(), sent.size(), 2000);
    QCOMPARE(readFile(path), sent);
    Ui(form).receiveLog->StopLogging();
    QVERIFY(!logMark(*Ui(form).receiveLog)->isVisible());
}

void TestReceiveLogFile::AppendsFromStartToStop()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("log.txt");
    QFile existing(path);
    QVERIFY(existing.open(QIODevice::WriteOnly));
    existing.write("kept\n");
    existing.close();

    ReceiveLog log;
    log.Append("before\r\n");
    QVERIFY(log.StartLogging(path));
    QVERIFY(log.IsLogging());
    QCOMPARE(log.LoggingPath(), path);
    const QByteArray tick("a\rb\nc\r\n\x80\xFF");
    log.Append(tick);
    log.Clear();  // clearing the view does not touch the file
    log.Append("after clear");
    log.StopLogging();
    log.Append("not logged");
    // 5 bytes kept, 9 of the tick and 11 after the clear: 25 bytes, with no line end added or
    // changed between appends.
    QCOMPARE(readFile(path), "kept\n" + tick + "after clear");

    QString error;
    QVERIFY(!log.StartLogging(dir.filePath("no/such/folder/log.txt"), &error));
    QVERIFY2(error.startsWith("Could not log to "), qPrintable(error));
    QVERIFY(!log.IsLogging());
}

void TestReceiveLogFile::StopsWithAMessageWhenTheFileCannotBeWritten_data()
{
    QTest::addColumn<bool>("diskFull");
    QTest::newRow("disk full") << true;
    QTest::newRow("folder removed") << false;
}

void TestReceiveLogFile::StopsWithAMessageWhenTheFileCannotBeWritten()
{
    QFETCH(bool, diskFull);
    QTemporaryDir dir;
    QDir().mkpath(dir.filePath("sub"));
    // On Linux /dev/full opens normally but fails writes for lack of space, so StartLogging
    // succeeds and the error comes only with the data.
    const QString path = diskFull ? QStringLiteral("/dev/full") : dir.filePath("sub/log.txt");
    ReceiveLog log;
    log.show();
    QVERIFY(log.StartLogging(path));
    QSignalSpy failed(&log, &ReceiveLog::LoggingFailed);
    log.Append("first tick\r\n");
    // On Linux, writes to an open file still succeed after its folder is removed, so here the log
    // has to notice the loss by other means than a failed write.
    if (!diskFull)
        QVERIFY(QDir(dir.filePath("sub")).removeRecursively());

    QTRY_COMPARE_WITH_TIMEOUT(failed.size(), 1, 3000);
    // Taking the signal out empties the spy, so the last check shows that the later Append reports
    // no second failure.
    const QString message = failed.takeFirst().at(0).toString();
    QVERIFY2(message.startsWith("Could not write the log to " + path), qPrintable(message));
    QVERIFY(!log.IsLogging());
    QVERIFY(!logMark(log)->isVisible());
    auto *box = log.findChild<QMessageBox *>();
    QVERIFY(box && box->isVisible());
    QCOMPARE(box->text(), message);
    box->close();

    // The log itself goes on.
    log.Append("next tick");
    QCOMPARE(log.Text(), QByteArray("first tick\r\nnext tick"));
    QCOMPARE(failed.size(), 0);
}

QTEST_MAIN(TestReceiveLogFile)
#include "tst_receive_log_file.moc"
