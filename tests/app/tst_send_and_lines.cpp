#include "app/Form1.h"
#include "app/LineMenu.h"
#include "app/ModemStatusView.h"
#include "app/SendControls.h"
#include "app/receivelog/ReceiveLog.h"
#include "device/BoardController.h"
#include "device/FileSend.h"
#include "device/Pacing.h"
#include "tests/support/FormControls.h"
#include "tests/support/Heartbeat.h"
#include "tests/support/Ser2net.h"
#include "tests/support/TestConsole.h"

#include <QAction>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <optional>

Q_DECLARE_METATYPE(LineEnd)
Q_DECLARE_METATYPE(ModemLine)

// The send options and Send File beside the command entry, and the Line menu's
// modem lines with their marks, through the real window with a pseudo-terminal
// (and ser2net in front of it) as the board.
class SendAndLinesTest : public QObject {
    Q_OBJECT
private slots:
    void EnterFollowsTheSendOptions_data();
    void EnterFollowsTheSendOptions();
    void OptionsKeptInTheirOwnFile();
    void FileGoesOutByteForByte();
    void CancelStopsBetweenPieces();
    void ClosingTheLineCancels();
    void SequenceHoldsTheFileBack();
    void FileFaultsNameTheFile();
    void PseudoTerminalHasNoModemLines();
    void NetworkServerLinesThroughTheMenu();
    void UnconfirmedLineLeavesTheWindowAnswering_data();
    void UnconfirmedLineLeavesTheWindowAnswering();

private:
    static void Connect(TestConsole &console);
};

namespace {

// Generous, for a loaded machine and the sanitizers: the heartbeat of the interface
// thread must not wait this long.
constexpr std::chrono::milliseconds LongestGap{1000};

// Every byte value in order, `rounds` times.
QByteArray EveryByteValue(int rounds)
{
    QByteArray bytes;
    for (int round = 0; round < rounds; ++round) {
        for (int value = 0; value < 256; ++value)
            bytes.append(char(value));
    }
    return bytes;
}

QString WriteFile(const QTemporaryDir &dir, const QByteArray &bytes)
{
    const QString path = dir.filePath(QStringLiteral("bytes.bin"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return {};
    return path;
}

// Takes what the board receives while the window's event loop runs: the file goes
// out from there.
QByteArray ReceiveRunning(TestConsole &console, int count, int timeoutMs = 10000)
{
    QByteArray got;
    QElapsedTimer clock;
    clock.start();
    while (got.size() < count && clock.elapsed() < timeoutMs) {
        console.RunFor(10);
        got += console.board.Receive(count - int(got.size()), 0);
    }
    return got;
}

}  // namespace

void SendAndLinesTest::Connect(TestConsole &console)
{
    Ui(console.Form()).connectAction->trigger();
    QCOMPARE(console.board.Receive(8), QByteArray("X0000000"));
}

void SendAndLinesTest::EnterFollowsTheSendOptions_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<LineEnd>("lineEnd");
    QTest::addColumn<bool>("escapes");
    QTest::addColumn<QByteArray>("sent");  // empty: nothing, and a message

    QTest::newRow("defaults: as typed")
        << QStringLiteral("st\\r") << LineEnd::None << false << QByteArray("st\\r");
    QTest::newRow("CR") << QStringLiteral("status") << LineEnd::Cr << false << QByteArray("status\r");
    QTest::newRow("LF") << QStringLiteral("status") << LineEnd::Lf << false << QByteArray("status\n");
    QTest::newRow("CR LF") << QStringLiteral("status") << LineEnd::CrLf << false << QByteArray("status\r\n");
    QTest::newRow("escapes by value")
        << QStringLiteral("\\x00\\xFF\\t\\\\") << LineEnd::None << true << QByteArray("\0\xff\t\\", 4);
    QTest::newRow("escapes and CR") << QStringLiteral("help\\n") << LineEnd::Cr << true
                                    << QByteArray("help\n\r");
    QTest::newRow("malformed escape") << QStringLiteral("a\\x4") << LineEnd::Cr << true << QByteArray();
}

void SendAndLinesTest::EnterFollowsTheSendOptions()
{
    QFETCH(QString, typed);
    QFETCH(LineEnd, lineEnd);
    QFETCH(bool, escapes);
    QFETCH(QByteArray, sent);
    TestConsole console;
    Form1 &form = console.Form();
    SendControls &send = form.Commands().Send();
    Connect(console);
    send.LineEndItem(lineEnd)->trigger();
    if (escapes)
        send.EscapesItem()->trigger();
    QCOMPARE(send.Options(), (SendOptions{lineEnd, escapes}));

    QTest::keyClicks(Ui(form).commandEntry, typed);
    QTest::keyClick(Ui(form).commandEntry, Qt::Key_Return);
    if (sent.isEmpty()) {
        QCOMPARE(console.boxes.seen.size(), 1);
        QCOMPARE(console.boxes.seen.first().text,
                 QStringLiteral("Could not send the command (bad escape \"\\x4\" in the text (use \\r, \\n, "
                                "\\t, \\\\ or \\xHH))"));
    } else {
        QCOMPARE(console.board.Receive(int(sent.size())), sent);
        QVERIFY(console.boxes.seen.isEmpty());
    }
    QCOMPARE(console.board.ReceiveAll(), QByteArray());
    QCOMPARE(Ui(form).commandEntry->text(), typed);
}

void SendAndLinesTest::OptionsKeptInTheirOwnFile()
{
    TestConsole console;
    const QString path = console.links.Folder() + QStringLiteral("/../send");
    QCOMPARE(QDir::cleanPath(path), QDir::cleanPath(SendOptionsFilePath()));
    console.Form().Commands().Send().LineEndItem(LineEnd::CrLf)->trigger();
    console.Form().Commands().Send().EscapesItem()->trigger();
    QFile file(SendOptionsFilePath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("line-end=crlf\nescapes=on\n"));
    file.close();

    console.Restart();
    SendControls &send = console.Form().Commands().Send();
    QCOMPARE(send.Options(), (SendOptions{LineEnd::CrLf, true}));
    QVERIFY(send.LineEndItem(LineEnd::CrLf)->isChecked());
    QVERIFY(send.EscapesItem()->isChecked());
}

void SendAndLinesTest::FileGoesOutByteForByte()
{
    TestConsole console;
    Form1 &form = console.Form();
    console.SetLine(QStringLiteral("115200"), QStringLiteral("1"));
    Connect(console);
    QTemporaryDir dir;
    const QByteArray bytes = EveryByteValue(16);
    SendControls &send = form.Commands().Send();
    QVERIFY(send.SendFile(WriteFile(dir, bytes)));
    QVERIFY(send.Progress()->isVisible() && send.CancelButton()->isVisible());
    QVERIFY(!send.SendFileItem()->isEnabled());

    // The board's answers reach the log while the file goes out.
    QByteArray received = ReceiveRunning(console, 1000);
    QVERIFY(send.Sender().IsSending());
    QVERIFY(console.board.Send("busy\r\n"));
    QTRY_COMPARE(Ui(form).receiveLog->Text(), QByteArray("busy\r\n"));
    received += ReceiveRunning(console, int(bytes.size() - received.size()));
    QCOMPARE(received.size(), bytes.size());
    QVERIFY(received == bytes);
    QTRY_VERIFY(!send.Sender().IsSending());
    QVERIFY(!send.Progress()->isVisible() && !send.CancelButton()->isVisible());
    QVERIFY(send.SendFileItem()->isEnabled());
    QCOMPARE(console.board.ReceiveAll(), QByteArray());
    QVERIFY(console.boxes.seen.isEmpty());
}

void SendAndLinesTest::CancelStopsBetweenPieces()
{
    TestConsole console;
    Form1 &form = console.Form();
    console.SetLine(QStringLiteral("115200"), QStringLiteral("1"));
    Connect(console);
    QTemporaryDir dir;
    const QByteArray bytes = EveryByteValue(64);
    SendControls &send = form.Commands().Send();
    QVERIFY(send.SendFile(WriteFile(dir, bytes)));
    QByteArray received = ReceiveRunning(console, 2 * FilePieceSize(115200));
    QCOMPARE(received.size(), 2 * FilePieceSize(115200));
    QTest::mouseClick(send.CancelButton(), Qt::LeftButton);
    QVERIFY(!send.Sender().IsSending());
    QVERIFY(!send.Progress()->isVisible());
    received += console.board.ReceiveAll(200);
    // What went out is a run of whole pieces from the file's start, and no more follows.
    QVERIFY(received.size() < bytes.size());
    QCOMPARE(received.size() % FilePieceSize(115200), 0);
    QVERIFY(received == bytes.left(received.size()));
    console.RunFor(100);
    QCOMPARE(console.board.ReceiveAll(100), QByteArray());
    QVERIFY(console.boxes.seen.isEmpty());
}

void SendAndLinesTest::ClosingTheLineCancels()
{
    TestConsole console;
    Form1 &form = console.Form();
    console.SetLine(QStringLiteral("115200"), QStringLiteral("1"));
    Connect(console);
    QTemporaryDir dir;
    SendControls &send = form.Commands().Send();
    QVERIFY(send.SendFile(WriteFile(dir, EveryByteValue(64))));
    QCOMPARE(ReceiveRunning(console, FilePieceSize(115200)).size(), FilePieceSize(115200));
    Ui(form).disconnectAction->trigger();
    QVERIFY(!send.Sender().IsSending());
    QVERIFY(!send.Progress()->isVisible());

    // Closing the window releases the line untold before the window goes: the next
    // piece finds it closed and ends the sending without a word.
    Connect(console);
    QVERIFY(send.SendFile(WriteFile(dir, EveryByteValue(64))));
    QCOMPARE(ReceiveRunning(console, FilePieceSize(115200)).size(), FilePieceSize(115200));
    form.Controller().Release();
    QTRY_VERIFY(!send.Sender().IsSending());
    QVERIFY(console.boxes.seen.isEmpty());
    console.Close();
}

void SendAndLinesTest::SequenceHoldsTheFileBack()
{
    TestConsole console;
    Form1 &form = console.Form();
    console.SetLine(QStringLiteral("115200"), QStringLiteral("1"));
    Connect(console);
    // A factor whose pause spans several of the file's turns.
    std::int32_t factor = 1;
    while (PauseLengthFor(factor, 115200).length < std::chrono::milliseconds(150))
        factor *= 2;
    form.Controller().SetDelayFactor(factor);
    QTemporaryDir dir;
    const QByteArray bytes = EveryByteValue(64);
    SendControls &send = form.Commands().Send();
    QVERIFY(send.SendFile(WriteFile(dir, bytes)));
    QByteArray received = ReceiveRunning(console, FilePieceSize(115200));

    // The motion's frame and its pause run on the event loop: no piece of the file
    // goes out after the frame until the sequence has ended.
    QCOMPARE(form.Controller().Drive('F', 5).code, SerialCode::Ok);
    received += console.board.ReceiveAll(100);
    QVERIFY(received.endsWith("F5000000"));
    const qsizetype frameAt = received.size() - 8;
    QCOMPARE(frameAt % FilePieceSize(115200), 0);

    // Then the rest of the file follows, whole.
    received += ReceiveRunning(console, int(bytes.size() + 8 - received.size()));
    QTRY_VERIFY(!send.Sender().IsSending());
    QVERIFY(received.left(frameAt) + received.mid(frameAt + 8) == bytes);
    QCOMPARE(console.board.ReceiveAll(), QByteArray());
}

void SendAndLinesTest::FileFaultsNameTheFile()
{
    TestConsole console;
    Form1 &form = console.Form();
    SendControls &send = form.Commands().Send();
    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("missing.bin"));
    QVERIFY(!send.SendFile(missing));
    QCOMPARE(console.boxes.seen.last().text,
             QStringLiteral("Could not send %1 (the line is not open)").arg(missing));

    Connect(console);
    QVERIFY(!send.SendFile(missing));
    QCOMPARE(console.boxes.seen.last().text,
             QStringLiteral("Could not send %1 (No such file or directory)").arg(missing));
    QCOMPARE(console.boxes.seen.last().title, QStringLiteral("Problemi"));
    // A file that opens and then fails its first read (the kernel refuses to read
    // this process's memory at offset 0).
    const QString unreadable = QStringLiteral("/proc/self/mem");
    QVERIFY(send.SendFile(unreadable));
    QTRY_VERIFY(!send.Sender().IsSending());
    QVERIFY2(console.boxes.seen.last().text.startsWith(QStringLiteral("Could not read %1 (").arg(unreadable)),
             qPrintable(console.boxes.seen.last().text));
    QCOMPARE(console.board.ReceiveAll(), QByteArray());
}

void SendAndLinesTest::PseudoTerminalHasNoModemLines()
{
    TestConsole console;
    Form1 &form = console.Form();
    LineMenu &line = form.Line();
    for (QAction *item : {line.DtrItem(), line.RtsItem(), line.BreakItem()}) {
        QVERIFY(!item->isEnabled());
        QCOMPARE(item->toolTip(), QStringLiteral("The line is not open"));
    }
    Connect(console);
    for (QAction *item : {line.DtrItem(), line.RtsItem(), line.BreakItem()}) {
        QVERIFY(!item->isEnabled());
        QCOMPARE(item->toolTip(), QStringLiteral("Not on this line (the line has no modem lines)"));
    }
    // The marks are not shown, nor is the line asked for them.
    QVERIFY(!form.ModemStatusMarks().isVisible());
    QVERIFY(!form.ModemStatusMarks().Polling());
}

void SendAndLinesTest::NetworkServerLinesThroughTheMenu()
{
    TestConsole console;
    Form1 &form = console.Form();
    Ser2net server(console.board.DevicePath());
    QVERIFY2(server.IsListening(), qPrintable(server.Log()));
    QVERIFY(WritePortAddress(console.links.Folder(), 1, server.Address()));
    Connect(console);
    LineMenu &line = form.Line();
    QVERIFY(line.DtrItem()->isEnabled() && line.RtsItem()->isEnabled() && line.BreakItem()->isEnabled());
    QVERIFY(line.DtrItem()->isChecked());
    QVERIFY(!line.RtsItem()->isChecked());
    // ser2net tells the state of its device's lines: a pseudo-terminal's are all down.
    QVERIFY(form.ModemStatusMarks().Polling());
    QTRY_VERIFY(form.ModemStatusMarks().isVisible());
    QCOMPARE(form.ModemStatusMarks().Shown(), ModemStatus{});

    // The break is confirmed, held on the event loop (a timer fires meanwhile, the
    // item disabled) and ended.
    bool heldMeanwhile = false;
    QTimer::singleShot(LineMenu::BreakMs / 2, &form,
                       [&] { heldMeanwhile = line.BreakHeld() && !line.BreakItem()->isEnabled(); });
    QElapsedTimer held;
    held.start();
    line.BreakItem()->trigger();
    QVERIFY(held.elapsed() >= LineMenu::BreakMs);
    QVERIFY(heldMeanwhile);
    QVERIFY(!line.BreakHeld());
    QVERIFY(line.BreakItem()->isEnabled());
    QVERIFY(console.boxes.seen.isEmpty());

    // A pseudo-terminal has no DTR to set: ser2net confirms none, and the mark stays.
    line.DtrItem()->trigger();
    QCOMPARE(console.boxes.seen.size(), 1);
    QCOMPARE(console.boxes.seen.first().text,
             QStringLiteral("Could not set DTR off (the server did not confirm it)"));
    QCOMPARE(console.boxes.seen.first().title, QStringLiteral("Problemi"));
    QVERIFY(line.DtrItem()->isChecked());

    // Closing the line stops the marks.
    Ui(form).disconnectAction->trigger();
    QVERIFY(!form.ModemStatusMarks().isVisible());
    QVERIFY(!form.ModemStatusMarks().Polling());
    QVERIFY(!line.DtrItem()->isEnabled() && !line.DtrItem()->isChecked());
}

void SendAndLinesTest::UnconfirmedLineLeavesTheWindowAnswering_data()
{
    QTest::addColumn<ModemLine>("which");
    QTest::addColumn<bool>("escape");
    QTest::addColumn<QString>("said");
    QTest::newRow("DTR off, waited for in vain")
        << ModemLine::Dtr << false << QStringLiteral("Could not set DTR off (the server did not confirm it)");
    QTest::newRow("RTS on, waited for in vain")
        << ModemLine::Rts << false << QStringLiteral("Could not set RTS on (the server did not confirm it)");
    QTest::newRow("DTR off, Esc while it waits")
        << ModemLine::Dtr << true
        << QStringLiteral("Could not set DTR off (stopped before the line confirmed it)");
}

// ser2net in front of a pseudo-terminal confirms no DTR or RTS: the wait for it runs
// on the event loop, the operator's input held, and ends as before or by Esc.
void SendAndLinesTest::UnconfirmedLineLeavesTheWindowAnswering()
{
    QFETCH(ModemLine, which);
    QFETCH(bool, escape);
    QFETCH(QString, said);
    TestConsole console;
    Form1 &form = console.Form();
    Ser2net server(console.board.DevicePath());
    QVERIFY2(server.IsListening(), qPrintable(server.Log()));
    QVERIFY(WritePortAddress(console.links.Folder(), 1, server.Address()));
    Connect(console);
    LineMenu &line = form.Line();
    QAction *item = which == ModemLine::Dtr ? line.DtrItem() : line.RtsItem();
    const bool before = item->isChecked();
    std::optional<Outcome> outcome;
    QObject::connect(&form.Controller(), &BoardController::SequenceFinished, &form,
                     [&outcome](const Outcome &finished) { outcome = finished; });

    Ui(form).commandEntry->setFocus();
    // A timer of the window's thread; typing and, once the wait has begun, Esc.
    Heartbeat heartbeat([&form, escape](int tick) {
        if (tick == 5)
            QTest::keyClicks(Ui(form).commandEntry, QStringLiteral("held"));
        if (tick == 10 && escape)
            QTest::keyClick(&form, Qt::Key_Escape);
    });
    item->trigger();
    heartbeat.Stop();

    QVERIFY(outcome);
    QCOMPARE(outcome->sequence, Sequence::LineAction);
    QCOMPARE(outcome->code, escape ? SerialCode::Ok : SerialCode::NotConfirmed);
    QCOMPARE(outcome->WasStopped(), escape);
    QVERIFY2(heartbeat.Ticks() >= 10, qPrintable(QString::number(heartbeat.Ticks())));
    QVERIFY2(heartbeat.LongestGap() < LongestGap,
             qPrintable(QString::number(heartbeat.LongestGap().count())));
    QCOMPARE(console.boxes.Texts(), QStringList{said});
    QCOMPARE(console.boxes.seen.first().title, QStringLiteral("Problemi"));
    // The mark tells what the line was left at; nothing typed meanwhile got through.
    QCOMPARE(item->isChecked(), before);
    QCOMPARE(Ui(form).commandEntry->text(), QString());
    QVERIFY(!form.Controller().Running());
    QCOMPARE(Ui(form).connectionStatus->text(), QStringLiteral(" Comm1 : Connected"));
}

QTEST_MAIN(SendAndLinesTest)
#include "tst_send_and_lines.moc"
