#include "app/Form1.h"
#include "app/SendControls.h"
#include "device/BoardController.h"
#include "device/FileSend.h"
#include "serial/ReceiveBuffer.h"
#include "tests/support/FormControls.h"
#include "tests/support/Heartbeat.h"
#include "tests/support/HostileServer.h"
#include "tests/support/ProcessMemory.h"
#include "tests/support/Ser2net.h"
#include "tests/support/TestConsole.h"

#include <QAction>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <optional>

#include <unistd.h>

using Mode = HostileServer::Mode;
using Phase = HostileServer::Phase;

// The console on an RFC 2217 server that breaks the rules, as the operator meets it:
// Connect says what the server did, and while a server floods an open line the
// window keeps repainting and taking keys.
class HostileServerConsoleTest : public QObject {
    Q_OBJECT
private slots:
    void ConnectSaysTheServerBrokeTheProtocol();
    void LostLineSaysWhy();
    void WindowAnswersDuringAFlood_data();
    void WindowAnswersDuringAFlood();
    void WindowAnswersWhileTheLineWaits_data();
    void WindowAnswersWhileTheLineWaits();
    void FileToAServerThatReadsNothing();
};

namespace {

// Generous, for a loaded machine and the sanitizers: the heartbeat of the interface
// thread must not wait this long.
constexpr std::chrono::milliseconds LongestGap{1000};
constexpr int FloodMs = 2000;
constexpr qint64 MemorySlack = 16 * 1024 * 1024;

QString Ms(std::chrono::milliseconds span)
{
    return QString::number(span.count()) + QStringLiteral(" ms");
}

}  // namespace

void HostileServerConsoleTest::ConnectSaysTheServerBrokeTheProtocol()
{
    TestConsole console;
    HostileServer server(Mode::EndlessSubnegotiation, Phase::WhileOpening);
    QVERIFY(server.IsListening());
    QVERIFY(WritePortAddress(console.links.Folder(), 1, server.Address()));
    Ui(console.Form()).connectAction->trigger();
    QCOMPARE(console.boxes.Texts(),
             QStringList{QStringLiteral("Could not open Comm1 (%1: the server sent a malformed option)")
                             .arg(server.Address())});
    QCOMPARE(Ui(console.Form()).connectionStatus->text(), QStringLiteral(" Comm1 : Disconnected"));
}

void HostileServerConsoleTest::LostLineSaysWhy()
{
    TestConsole console;
    Form1 &form = console.Form();
    HostileServer server(Mode::EndlessSubnegotiation, Phase::OnceOpen);
    QVERIFY(server.IsListening());
    QVERIFY(WritePortAddress(console.links.Folder(), 1, server.Address()));
    // The console reconnects once the server answers again, and loses the line again:
    // the tooltip is read as each loss is told.
    QString lostTip;
    QObject::connect(&form.Controller(), &BoardController::LineStateChanged, &form, [&](LineState state) {
        if (state == LineState::Lost && lostTip.isEmpty())
            lostTip = Ui(form).connectionStatus->toolTip();
    });
    Ui(form).connectAction->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(!lostTip.isEmpty(), 10000);
    QVERIFY2(lostTip.contains(QStringLiteral("(the server sent a malformed option)")), qPrintable(lostTip));
    Ui(form).disconnectAction->trigger();
    QVERIFY(console.boxes.seen.isEmpty());
}

void HostileServerConsoleTest::WindowAnswersDuringAFlood_data()
{
    QTest::addColumn<Mode>("mode");
    QTest::newRow("NOP flood") << Mode::NopFlood;
    QTest::newRow("WILL flood, nothing read") << Mode::WillFloodUnread;
}

void HostileServerConsoleTest::WindowAnswersDuringAFlood()
{
    QFETCH(Mode, mode);
    TestConsole console;
    Form1 &form = console.Form();
    HostileServer server(mode, Phase::OnceOpen);
    QVERIFY(server.IsListening());
    QVERIFY(WritePortAddress(console.links.Folder(), 1, server.Address()));
    QVERIFY(ResetPeakMemory());
    const qint64 before = ProcessMemory(::getpid(), "VmRSS");

    Ui(form).connectAction->trigger();
    QCOMPARE(Ui(form).connectionStatus->text(), QStringLiteral(" Comm1 : Connected"));
    Heartbeat heartbeat;
    Ui(form).commandEntry->setFocus();
    QTest::keyClicks(Ui(form).commandEntry, QStringLiteral("typed"));
    console.RunFor(FloodMs);
    heartbeat.Stop();

    QVERIFY2(heartbeat.LongestGap() < LongestGap, qPrintable(Ms(heartbeat.LongestGap())));
    QCOMPARE(Ui(form).commandEntry->text(), QStringLiteral("typed"));
    QCOMPARE(Ui(form).connectionStatus->text(), QStringLiteral(" Comm1 : Connected"));
    const qint64 peak = ProcessMemory(::getpid(), "VmHWM");
    QVERIFY2(peak - before < qint64(ReceiveBuffer::Capacity) + MemorySlack,
             qPrintable(QStringLiteral("%1 MiB more").arg((peak - before) / (1024 * 1024))));
    QVERIFY(console.boxes.seen.isEmpty());
}

void HostileServerConsoleTest::WindowAnswersWhileTheLineWaits_data()
{
    QTest::addColumn<Phase>("phase");  // WhileOpening: Connect waits; else a command
    QTest::addColumn<bool>("escape");
    QTest::addColumn<SerialCode>("code");
    QTest::addColumn<QStringList>("said");
    QTest::addColumn<QString>("status");
    const QString connected = QStringLiteral(" Comm1 : Connected");
    const QString disconnected = QStringLiteral(" Comm1 : Disconnected");
    QTest::newRow("Connect, the server never answers the option")
        << Phase::WhileOpening << false << SerialCode::SettingsRefused
        << QStringList{QStringLiteral(
               "The system can't support one or more USART setting, comunication aborted")}
        << disconnected;
    QTest::newRow("Connect, Esc while it waits")
        << Phase::WhileOpening << true << SerialCode::Ok
        << QStringList{QStringLiteral("Could not connect to Comm1 (stopped before the greeting was sent)")}
        << disconnected;
    QTest::newRow("a command, the server reads nothing")
        << Phase::OnceOpen << false << SerialCode::WriteTimedOut
        << QStringList{QStringLiteral("Could not send the command (line takes no data)")} << connected;
    QTest::newRow("a command, Esc while it waits")
        << Phase::OnceOpen << true << SerialCode::Ok
        << QStringList{QStringLiteral("Could not send the command (stopped before all of it was sent)")}
        << connected;
}

// A server that floods IAC WILL and reads nothing: the open's wait for its answer,
// and a command's wait for room, run on the event loop with their outcomes as
// before, and Esc stops them.
void HostileServerConsoleTest::WindowAnswersWhileTheLineWaits()
{
    QFETCH(Phase, phase);
    QFETCH(bool, escape);
    QFETCH(SerialCode, code);
    QFETCH(QStringList, said);
    QFETCH(QString, status);
    TestConsole console;
    Form1 &form = console.Form();
    HostileServer server(Mode::WillFloodUnread, phase);
    QVERIFY(server.IsListening());
    QVERIFY(WritePortAddress(console.links.Folder(), 1, server.Address()));
    if (phase == Phase::OnceOpen) {
        Ui(form).connectAction->trigger();
        QCOMPARE(Ui(form).connectionStatus->text(), QStringLiteral(" Comm1 : Connected"));
        // Outside a sequence a write blocks, bounded: this one fills what the kernel holds.
        QCOMPARE(form.Controller().MSComm1().SetOutput(std::string(64 * 1024 * 1024, 'x')),
                 SerialCode::WriteTimedOut);
    }
    std::optional<Outcome> outcome;
    QObject::connect(&form.Controller(), &BoardController::SequenceFinished, &form,
                     [&outcome](const Outcome &finished) { outcome = finished; });

    console.boxes.seen.clear();
    // A timer of the window's thread, and Esc once the wait has begun.
    Heartbeat heartbeat([&form, escape](int tick) {
        if (tick == 10 && escape)
            QTest::keyClick(&form, Qt::Key_Escape);
    });
    if (phase == Phase::WhileOpening) {
        Ui(form).connectAction->trigger();
    } else {
        Ui(form).commandEntry->setText(QStringLiteral("C0050000"));
        QTest::keyClick(Ui(form).commandEntry, Qt::Key_Return);
    }
    heartbeat.Stop();

    QVERIFY(outcome);
    QCOMPARE(outcome->code, code);
    QCOMPARE(outcome->WasStopped(), escape);
    QVERIFY2(heartbeat.Ticks() >= 10, qPrintable(QString::number(heartbeat.Ticks())));
    QVERIFY2(heartbeat.LongestGap() < LongestGap, qPrintable(Ms(heartbeat.LongestGap())));
    QTRY_COMPARE(console.boxes.Texts(), said);
    QCOMPARE(Ui(form).connectionStatus->text(), status);
    QVERIFY(!form.Controller().Running());
}

// The file's pieces never wait for room: the window runs on, and once the line has
// taken nothing for the write time-out the sending ends as a write that timed out.
void HostileServerConsoleTest::FileToAServerThatReadsNothing()
{
    TestConsole console;
    Form1 &form = console.Form();
    HostileServer server(Mode::WillFloodUnread, Phase::OnceOpen);
    QVERIFY(server.IsListening());
    QVERIFY(WritePortAddress(console.links.Folder(), 1, server.Address()));
    Ui(form).connectAction->trigger();
    QCOMPARE(Ui(form).connectionStatus->text(), QStringLiteral(" Comm1 : Connected"));
    // Outside a sequence a write blocks, bounded: this one fills what the kernel holds.
    QCOMPARE(form.Controller().MSComm1().SetOutput(std::string(64 * 1024 * 1024, 'x')),
             SerialCode::WriteTimedOut);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("file.bin"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(QByteArray(64 * 1024, 'f')) == 64 * 1024);
    file.close();
    console.boxes.seen.clear();

    SendControls &send = form.Commands().Send();
    Heartbeat heartbeat;
    QVERIFY(send.SendFile(path));
    // Within a few seconds of the write time-out.
    QTRY_VERIFY_WITH_TIMEOUT(!send.Sender().IsSending(), 10000);
    heartbeat.Stop();

    QVERIFY2(heartbeat.LongestGap() < LongestGap, qPrintable(Ms(heartbeat.LongestGap())));
    QTRY_COMPARE(
        console.boxes.Texts(),
        QStringList{
            QStringLiteral("Could not send %1 (line takes no data)").arg(QDir::toNativeSeparators(path))});
    QCOMPARE(Ui(form).connectionStatus->text(), QStringLiteral(" Comm1 : Connected"));
}

QTEST_MAIN(HostileServerConsoleTest)
#include "tst_hostile_server_console.moc"
