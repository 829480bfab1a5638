// The bridge and its broker: discovery, the last will, a broker that restarts, a
// board that is unplugged, and the password and the TLS check refusing what they
// must, against a real mosquitto on loopback.

#include "tests/bridge/BridgeProcess.h"
#include "tests/support/PortLinks.h"
#include "tests/support/PtyPeer.h"
#include "tests/support/ScriptedBoard.h"
#include "tests/support/SimulatedBoard.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <memory>

namespace {

// Text that is not a JSON object gives an empty object, so a bad payload ends in a failed
// comparison.
QJsonObject Object(const QByteArray &json)
{
    return QJsonDocument::fromJson(json).object();
}

// The line options for every bridge here. Port 1 is the one that each test links to its own board.
const QStringList FastPort{QStringLiteral("--port"),  QStringLiteral("1"),
                           QStringLiteral("--line"),  QStringLiteral("115200,N,8,1"),
                           QStringLiteral("--delay"), QStringLiteral("1")};

bool IsOnline(const QByteArray &payload)
{
    return payload == "online";
}

bool IsOffline(const QByteArray &payload)
{
    return payload == "offline";
}

// The lambda keeps the pointer and not the text, so `line` must outlive it; the callers pass
// string literals.
std::function<bool(const QByteArray &)> LineIs(const char *line)
{
    return [line](const QByteArray &p) {
        return Object(p).value(QStringLiteral("line")).toString() == QLatin1String(line);
    };
}

}  // namespace

// Each test function runs its bridge under a name of its own, and so on topics of its own, against
// one shared broker. The broker holds retained messages from one test to the next, and the
// separate names keep an old state or availability from answering another test's wait.
class BridgeBrokerTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    // Has to stay the first test. Qt Test runs the slots in the order declared, and the bridges of
    // the other tests run with discovery on as well, so their configs under homeassistant/ would
    // upset the counts made here.
    void DiscoveryPublishedAndRemoved();
    void SetKeptByTheBoard();
    void LastWillWhenKilled();
    void UnpluggedBoardOfflineUntilBack();
    void WrongPasswordRefused();
    void TlsChecksTheBroker_data();
    void TlsChecksTheBroker();
    void BrokerRestartRecovered();

private:
    std::unique_ptr<TestBroker> m_broker;
};

void BridgeBrokerTest::initTestCase()
{
    // When this fails Qt Test skips the test functions, so they can count on a broker that
    // listens.
    m_broker = std::make_unique<TestBroker>();
    QVERIFY2(m_broker->IsValid(), qPrintable(m_broker->Error()));
}

void BridgeBrokerTest::DiscoveryPublishedAndRemoved()
{
    PortLinks links;
    SimulatedBoard board(links, 1);
    QVERIFY(board.IsValid());
    // Listens before the bridge starts, so the configs are recorded as they are published.
    MqttProbe probe(m_broker->Port(), {QStringLiteral("homeassistant/#")});
    auto bridge = std::make_unique<BridgeProcess>(*m_broker, FastPort, QStringLiteral("hall"));
    const QString lampTopic = QStringLiteral("homeassistant/switch/hall/lamp_beep/config");
    const auto lamp = probe.WaitFor(lampTopic, AnyPayload);
    QVERIFY(lamp);
    const QJsonObject c = Object(lamp->payload);
    QCOMPARE(c.value(QStringLiteral("unique_id")).toString(), QStringLiteral("vantrelo_hall_lamp_beep"));
    QCOMPARE(c.value(QStringLiteral("name")).toString(), QStringLiteral("Lamp beep"));
    QCOMPARE(c.value(QStringLiteral("command_topic")).toString(), QStringLiteral("vantrelo/hall/set"));
    // The switch sends a ready JSON command to the bridge's set topic, in the same form that
    // SetKeptByTheBoard() publishes by hand.
    QCOMPARE(c.value(QStringLiteral("payload_on")).toString(), QStringLiteral(R"({"lampBeep":true})"));
    QCOMPARE(c.value(QStringLiteral("payload_off")).toString(), QStringLiteral(R"({"lampBeep":false})"));
    QCOMPARE(c.value(QStringLiteral("state_topic")).toString(), QStringLiteral("vantrelo/hall/state"));
    QCOMPARE(c.value(QStringLiteral("availability_topic")).toString(),
             QStringLiteral("vantrelo/hall/availability"));
    const QJsonObject device = c.value(QStringLiteral("device")).toObject();
    QCOMPARE(device.value(QStringLiteral("identifiers")).toArray(),
             QJsonArray{QStringLiteral("vantrelo_hall")});
    QCOMPARE(device.value(QStringLiteral("manufacturer")).toString(), QStringLiteral("Vantrelo"));
    const auto clock
        = probe.WaitFor(QStringLiteral("homeassistant/button/hall/set_clock/config"), AnyPayload);
    QVERIFY(clock);
    QCOMPARE(Object(clock->payload).value(QStringLiteral("name")).toString(),
             QStringLiteral("Set clock from this computer"));
    QCOMPARE(Object(clock->payload).value(QStringLiteral("payload_press")).toString(),
             QStringLiteral(R"({"now":true})"));
    // The bridge has 15 configs to publish, and a change in that number must be made here and in
    // the count of removals below. Having them all before the bridge ends puts `from` behind the
    // last one.
    QVERIFY(QTest::qWaitFor([&] { return probe.Count() >= 15; }, 20000));
    QVERIFY(bridge->Terminate());

    // --no-discovery takes every config away again.
    const std::size_t from = probe.Count();
    bridge = std::make_unique<BridgeProcess>(*m_broker, FastPort, QStringLiteral("hall"),
                                             PlainBroker(*m_broker) << QStringLiteral("--no-discovery"));
    QVERIFY(QTest::qWaitFor(
        [&] {
            // An empty retained payload is how MQTT deletes a retained message. Only messages from
            // `from` on are looked at, and each empty one adds 1, so 15 means one removal for each
            // config.
            const auto seen = probe.Seen();
            int empty = 0;
            for (std::size_t i = from; i < seen.size(); ++i)
                empty += seen[i].payload.isEmpty();
            return empty == 15;
        },
        20000));
    // A new subscriber is sent whatever the broker still retains. Nothing within half a second
    // shows that the configs are really gone, and not just followed by empty messages.
    MqttProbe later(m_broker->Port(), {QStringLiteral("homeassistant/#")});
    QTest::qWait(500);
    QCOMPARE(later.Count(), std::size_t(0));
    QVERIFY(bridge->Terminate());
}

void BridgeBrokerTest::SetKeptByTheBoard()
{
    PortLinks links;
    SimulatedBoard board(links, 1);
    QVERIFY(board.IsValid());
    MqttProbe probe(m_broker->Port(), {QStringLiteral("vantrelo/kept/#")});
    BridgeProcess bridge(*m_broker, FastPort, QStringLiteral("kept"));
    // The next step needs the bridge to hold the line already; started too early, the other
    // program could get the port itself.
    QVERIFY(probe.WaitFor(QStringLiteral("vantrelo/kept/availability"), IsOnline));
    // The line is the bridge's: another program is told who holds it.
    QProcess other;
    other.start(QStringLiteral(VANTRELO_CLI_PATH), FastPort + QStringList{QStringLiteral("read")});
    QVERIFY(other.waitForFinished(30000));
    QCOMPARE(other.exitCode(), 1);
    QVERIFY2(other.readAllStandardError().contains(
                 QStringLiteral("is in use by the Vantrelo bridge (process %1)").arg(bridge.Pid()).toUtf8()),
             "the holder is named");
    QVERIFY(probe.Publish(QStringLiteral("vantrelo/kept/set"),
                          R"({"id":7,"lampBeep":true,"alarm":{"hours":5,"minutes":30,"on":true}})"));
    const auto result = probe.WaitFor(QStringLiteral("vantrelo/kept/result"), AnyPayload);
    QVERIFY(result);
    // The id sent with the command comes back in the result, which lets a sender match the two.
    // The whole object is compared, so an extra or missing key fails too, while the order of keys
    // does not matter.
    QCOMPARE(Object(result->payload),
             (QJsonObject{{QStringLiteral("command"), QStringLiteral("set")},
                          {QStringLiteral("ok"), true},
                          {QStringLiteral("message"), QStringLiteral("System has been updated!")},
                          {QStringLiteral("id"), 7}}));
    // WaitFor() is content with the newest state already seen, so this check relies on the bridge
    // publishing the changed state no later than the result.
    const auto state = probe.WaitFor(QStringLiteral("vantrelo/kept/state"), AnyPayload);
    const QJsonObject s = Object(state->payload);
    QCOMPARE(s.value(QStringLiteral("lampBeep")), QJsonValue(true));
    QCOMPARE(s.value(QStringLiteral("alarm")).toObject(), (QJsonObject{{QStringLiteral("hours"), 5},
                                                                       {QStringLiteral("minutes"), 30},
                                                                       {QStringLiteral("on"), true}}));
    QVERIFY(bridge.Terminate());
    // A bridge that stops says so before it goes.
    MqttProbe later(m_broker->Port(), {QStringLiteral("vantrelo/kept/availability")});
    // This probe connects after the bridge has ended, so the offline it gets is the message the
    // broker retained.
    QVERIFY(later.WaitFor(QStringLiteral("vantrelo/kept/availability"), IsOffline));
}

void BridgeBrokerTest::LastWillWhenKilled()
{
    PortLinks links;
    SimulatedBoard board(links, 1);
    QVERIFY(board.IsValid());
    MqttProbe probe(m_broker->Port(), {QStringLiteral("vantrelo/will/availability")});
    BridgeProcess bridge(*m_broker, FastPort, QStringLiteral("will"));
    QVERIFY(probe.WaitFor(QStringLiteral("vantrelo/will/availability"), IsOnline));
    // Leaves the online message out of the next wait, which takes any payload: with one message
    // seen, `from` is 1 and only index 1 or later counts.
    const std::size_t from = probe.Count();
    // SIGKILL gives the bridge no chance to publish, so the offline that follows is its last will,
    // sent by the broker when the connection drops without a goodbye.
    bridge.Kill();
    const auto offline = probe.WaitFor(QStringLiteral("vantrelo/will/availability"), AnyPayload, 20000, from);
    QVERIFY(offline);
    QCOMPARE(offline->payload, QByteArray("offline"));
}

void BridgeBrokerTest::UnpluggedBoardOfflineUntilBack()
{
    PortLinks links;
    auto peer = std::make_unique<PtyPeer>();
    auto board = std::make_unique<ScriptedBoard>(*peer);
    ScriptKnownSettings(*board);
    board->Start();
    QVERIFY(links.Link(1, peer->DevicePath()));
    MqttProbe probe(m_broker->Port(), {QStringLiteral("vantrelo/plug/#")});
    BridgeProcess bridge(*m_broker, FastPort, QStringLiteral("plug"));
    QVERIFY(probe.WaitFor(QStringLiteral("vantrelo/plug/availability"), IsOnline));
    QVERIFY(probe.WaitFor(QStringLiteral("vantrelo/plug/state"), LineIs("connected")));

    // An offline or lost from the time the bridge was starting must not pass for the effect of the
    // hang-up, so both waits begin here.
    std::size_t from = probe.Count();
    board->Stop();
    peer->HangUp();
    QVERIFY(probe.WaitFor(QStringLiteral("vantrelo/plug/availability"), IsOffline, 20000, from));
    QVERIFY(probe.WaitFor(QStringLiteral("vantrelo/plug/state"), LineIs("lost"), 20000, from));

    // The same port's device is back: the bridge takes the line again by itself.
    from = probe.Count();
    PtyPeer back;
    ScriptedBoard backBoard(back);
    ScriptKnownSettings(backBoard);
    backBoard.Start();
    // The new pty has a path of its own, so port 1 is linked to it anew. The board is already
    // running by then and can answer as soon as the bridge opens the port.
    QVERIFY(links.Link(1, back.DevicePath()));
    QVERIFY(probe.WaitFor(QStringLiteral("vantrelo/plug/availability"), IsOnline, 30000, from));
    QVERIFY(probe.WaitFor(QStringLiteral("vantrelo/plug/state"), LineIs("connected"), 20000, from));
    // Commands reach the new line.
    QVERIFY(probe.Publish(QStringLiteral("vantrelo/plug/drive"), R"({"direction":"S","speed":0})"));
    // Direction S at speed 0 arrives as S0000000. Looking at the bytes this board received, and
    // not at a result message, proves that the command went to the new device.
    QVERIFY(QTest::qWaitFor([&] { return backBoard.Received().contains("S0000000"); }, 20000));
    QVERIFY(bridge.Terminate());
    backBoard.Stop();
}

void BridgeBrokerTest::WrongPasswordRefused()
{
    PortLinks links;
    SimulatedBoard board(links, 1);
    QVERIFY(board.IsValid());
    const QString wrong = m_broker->Folder() + QStringLiteral("/wrong-password");
    QFile file(wrong);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("not the password\n");
    file.close();
    BridgeProcess bridge(*m_broker, FastPort, QStringLiteral("pw"),
                         {QStringLiteral("--broker"), QStringLiteral("127.0.0.1:%1").arg(m_broker->Port()),
                          QStringLiteral("--user"), QLatin1String(BrokerUser),
                          QStringLiteral("--password-file"), wrong});
    // Ends at the opening bracket, because the words after it depend on the code the broker
    // refuses with. MQTT has one for a bad user name or password and one for not authorised, and
    // either will do.
    const QByteArray reason
        = QStringLiteral("vantrelo-cli: could not connect to the broker 127.0.0.1:%1 (Connection Refused: ")
              .arg(m_broker->Port())
              .toUtf8();
    QVERIFY2(bridge.WaitForError(reason), bridge.Errors().constData());
    QVERIFY2(bridge.Errors().contains("not authorised")
                 || bridge.Errors().contains("bad user name or password"),
             bridge.Errors().constData());
    // Neither the password nor the file's text shows anywhere.
    QVERIFY(!bridge.Errors().contains("not the password"));
}

void BridgeBrokerTest::TlsChecksTheBroker_data()
{
    QTest::addColumn<bool>("rightCa");
    QTest::newRow("the broker's CA: connected") << true;
    QTest::newRow("another CA: refused with the reason") << false;
}

void BridgeBrokerTest::TlsChecksTheBroker()
{
    QFETCH(bool, rightCa);
    PortLinks links;
    SimulatedBoard board(links, 1);
    QVERIFY(board.IsValid());
    // Uses the plain listener in both rows. The two listeners belong to one broker and share its
    // topics, so the probe sees what the bridge publishes over TLS.
    MqttProbe probe(m_broker->Port(), {QStringLiteral("vantrelo/tls/availability")});
    QStringList brokerArguments
        = {QStringLiteral("--broker"),        QStringLiteral("127.0.0.1:%1").arg(m_broker->TlsPort()),
           QStringLiteral("--user"),          QLatin1String(BrokerUser),
           QStringLiteral("--password-file"), m_broker->PasswordFile(),
           QStringLiteral("--cafile"),        rightCa ? m_broker->CaFile() : m_broker->OtherCaFile()};
    BridgeProcess bridge(*m_broker, FastPort, QStringLiteral("tls"), brokerArguments);
    if (rightCa) {
        QVERIFY2(probe.WaitFor(QStringLiteral("vantrelo/tls/availability"), IsOnline),
                 bridge.Errors().constData());
        QVERIFY(bridge.Terminate());
        return;
    }
    // The first CA signed the broker's certificate, so checking it against the other one fails
    // during the handshake, before any password is sent.
    QVERIFY2(
        bridge.WaitForError(
            QStringLiteral("could not connect to the broker 127.0.0.1:%1 (TLS: certificate verify failed)")
                .arg(m_broker->TlsPort())
                .toUtf8()),
        bridge.Errors().constData());
    // The row before ended with Terminate(), which leaves offline as the retained message, so an
    // online seen here would have to come from this bridge.
    QVERIFY(!probe.WaitFor(QStringLiteral("vantrelo/tls/availability"), IsOnline, 1000));
}

void BridgeBrokerTest::BrokerRestartRecovered()
{
    PortLinks links;
    SimulatedBoard board(links, 1);
    QVERIFY(board.IsValid());
    BridgeProcess bridge(*m_broker, FastPort, QStringLiteral("again"));
    {
        // Lives only in this block, so it is gone before the broker stops and the bridge alone has
        // to cope with the loss.
        MqttProbe probe(m_broker->Port(), {QStringLiteral("vantrelo/again/availability")});
        QVERIFY(probe.WaitFor(QStringLiteral("vantrelo/again/availability"), IsOnline));
    }
    m_broker->Stop();
    // Makes sure the bridge has noticed the loss before the broker returns; otherwise the test
    // might not exercise a reconnect.
    QVERIFY2(bridge.WaitForError("lost the connection to the broker"), bridge.Errors().constData());
    QVERIFY(m_broker->Start());
    // The broker keeps nothing over its restart: what a new client finds, the
    // bridge published again once it was back.
    MqttProbe probe(m_broker->Port(), {QStringLiteral("vantrelo/again/#")});
    QVERIFY(probe.WaitFor(QStringLiteral("vantrelo/again/availability"), IsOnline, 90000));
    // Shows that the line to the board is still in use after the time without a broker.
    QVERIFY(probe.WaitFor(QStringLiteral("vantrelo/again/state"), LineIs("connected")));
    QVERIFY(bridge.Terminate());
}

// No window is needed, but QProcess and the waits need the event loop of a QCoreApplication.
QTEST_GUILESS_MAIN(BridgeBrokerTest)
#include "tst_bridge_broker.moc"
