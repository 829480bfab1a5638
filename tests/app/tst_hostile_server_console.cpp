#include "app/Form1.h"
#include "device/BoardController.h"
#include "serial/ReceiveBuffer.h"
#include "tests/support/FormControls.h"
#include "tests/support/HostileServer.h"
#include "tests/support/ProcessMemory.h"
#include "tests/support/Ser2net.h"
#include "tests/support/TestConsole.h"

#include <QAction>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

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
};

namespace {

// Generous, for a loaded machine and the sanitizers: a timer of the interface
// thread that fires every TickMs must not wait this long.
constexpr int TickMs = 20;
constexpr qint64 LongestGapMs = 1000;
constexpr int FloodMs = 2000;
constexpr qint64 MemorySlack = 16 * 1024 * 1024;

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
    QElapsedTimer sinceTick;
    qint64 longestGap = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout,
                     [&] { longestGap = std::max(longestGap, sinceTick.restart()); });
    tick.start(TickMs);
    sinceTick.start();
    Ui(form).commandEntry->setFocus();
    QTest::keyClicks(Ui(form).commandEntry, QStringLiteral("typed"));
    console.RunFor(FloodMs);
    tick.stop();
    longestGap = std::max(longestGap, sinceTick.elapsed());

    QVERIFY2(longestGap < LongestGapMs, qPrintable(QString::number(longestGap)));
    QCOMPARE(Ui(form).commandEntry->text(), QStringLiteral("typed"));
    QCOMPARE(Ui(form).connectionStatus->text(), QStringLiteral(" Comm1 : Connected"));
    const qint64 peak = ProcessMemory(::getpid(), "VmHWM");
    QVERIFY2(peak - before < qint64(ReceiveBuffer::Capacity) + MemorySlack,
             qPrintable(QStringLiteral("%1 MiB more").arg((peak - before) / (1024 * 1024))));
    QVERIFY(console.boxes.seen.isEmpty());
}

QTEST_MAIN(HostileServerConsoleTest)
#include "tst_hostile_server_console.moc"
