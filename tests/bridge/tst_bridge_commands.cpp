// The bridge's commands through a real broker to a scripted board on a
// pseudo-terminal: what reaches the line, what comes back on the topics, and what
// is refused before anything is sent.

#include "tests/bridge/BridgeProcess.h"
#include "tests/support/PtyPeer.h"
#include "tests/support/ScriptedBoard.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <memory>

namespace {

const QString Prefix = QStringLiteral("vantrelo/desk/");

QJsonObject Object(const QByteArray &json)
{
    return QJsonDocument::fromJson(json).object();
}

// A result whose "id" is `id`.
std::function<bool(const QByteArray &)> WithId(const QJsonValue &id)
{
    return [id](const QByteArray &payload) { return Object(payload).value(QStringLiteral("id")) == id; };
}

// The 8-character frames in what the board received that begin with one of `letters`.
QByteArrayList FramesOf(const QByteArray &received, const QByteArray &letters)
{
    QByteArrayList frames;
    for (qsizetype i = 0; i + 8 <= received.size(); i += 8) {
        const QByteArray frame = received.mid(i, 8);
        if (letters.contains(frame[0]))
            frames << frame;
    }
    return frames;
}

}  // namespace

class BridgeCommandsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void StateAfterStart();
    void SetWritesGivenOverRead();
    void DriveEntersDrivingOnce();
    void BadPayloadsSendNothing_data();
    void BadPayloadsSendNothing();
    void BurstKeepsOrderAndRefusesOverflow();
    void SendWritesRawTextAndPublishesAnswer();

private:
    // Waits until the board has had nothing for a while, then returns all it got.
    QByteArray QuietReceived();

    std::unique_ptr<TestBroker> m_broker;
    std::unique_ptr<PtyPeer> m_peer;
    std::unique_ptr<ScriptedBoard> m_board;
    std::unique_ptr<MqttProbe> m_probe;
    std::unique_ptr<BridgeProcess> m_bridge;
};

void BridgeCommandsTest::initTestCase()
{
    m_broker = std::make_unique<TestBroker>();
    QVERIFY2(m_broker->IsValid(), qPrintable(m_broker->Error()));
    m_peer = std::make_unique<PtyPeer>();
    QVERIFY(m_peer->IsValid());
    m_board = std::make_unique<ScriptedBoard>(*m_peer);
    ScriptKnownSettings(*m_board);
    m_board->Reply("version\r", "Vantrelo board v1.1\r\n");
    m_board->Start();
    m_probe = std::make_unique<MqttProbe>(m_broker->Port(), QStringList{Prefix + QStringLiteral("#")});
    QVERIFY(m_probe->IsConnected());
    m_bridge = std::make_unique<BridgeProcess>(
        *m_broker,
        QStringList{QStringLiteral("--device"), m_peer->DevicePath(), QStringLiteral("--line"),
                    QStringLiteral("115200,N,8,1"), QStringLiteral("--delay"), QStringLiteral("1")},
        QStringLiteral("Desk"));
    QVERIFY(m_bridge->IsRunning());
}

void BridgeCommandsTest::cleanupTestCase()
{
    if (m_bridge)
        QVERIFY2(m_bridge->Terminate(), m_bridge->Errors().constData());
    if (m_board)
        m_board->Stop();
}

QByteArray BridgeCommandsTest::QuietReceived()
{
    QByteArray last = m_board->Received();
    (void)QTest::qWaitFor(
        [&] {
            QTest::qWait(300);
            const QByteArray now = m_board->Received();
            const bool quiet = now == last;
            last = now;
            return quiet;
        },
        20000);
    return last;
}

void BridgeCommandsTest::StateAfterStart()
{
    const auto state = m_probe->WaitFor(Prefix + QStringLiteral("state"), [](const QByteArray &p) {
        return !Object(p).value(QStringLiteral("lampBeep")).isNull();
    });
    QVERIFY(state);
    const QJsonObject s = Object(state->payload);
    QCOMPARE(s.value(QStringLiteral("lampBeep")), QJsonValue(true));
    QCOMPARE(s.value(QStringLiteral("modalityBeep")), QJsonValue(false));
    QCOMPARE(s.value(QStringLiteral("crashBeep")), QJsonValue(true));
    QCOMPARE(s.value(QStringLiteral("explorer")), QJsonValue(false));
    QCOMPARE(s.value(QStringLiteral("alarm")).toObject(), (QJsonObject{{QStringLiteral("hours"), 7},
                                                                       {QStringLiteral("minutes"), 45},
                                                                       {QStringLiteral("on"), true}}));
    QCOMPARE(s.value(QStringLiteral("date")).toString(), QStringLiteral("21/12/24"));
    QCOMPARE(s.value(QStringLiteral("time")).toString(), QStringLiteral("08:30:15"));
    QCOMPARE(s.value(QStringLiteral("line")).toString(), QStringLiteral("connected"));
    // A client that comes later finds both retained.
    MqttProbe later(m_broker->Port(),
                    {Prefix + QStringLiteral("state"), Prefix + QStringLiteral("availability")});
    QVERIFY(later.WaitFor(Prefix + QStringLiteral("state"), AnyPayload)->retained);
    const auto online = later.WaitFor(Prefix + QStringLiteral("availability"), AnyPayload);
    QVERIFY(online);
    QCOMPARE(online->payload, QByteArray("online"));
    QVERIFY(online->retained);
}

void BridgeCommandsTest::SetWritesGivenOverRead()
{
    const QByteArray before = QuietReceived();
    QVERIFY(m_probe->Publish(Prefix + QStringLiteral("set"),
                             R"({"id":"s1","alarm":{"hours":6},"explorer":true})"));
    const auto result = m_probe->WaitFor(Prefix + QStringLiteral("result"), WithId(QStringLiteral("s1")));
    QVERIFY(result);
    const QByteArray sent = QuietReceived().mid(before.size());
    // A fresh read-back first, then the frames: the given values over what was read.
    const QByteArrayList frames = FramesOf(sent, "CdtEW");
    QVERIFY2(frames.indexOf("C0050000") >= 0 && frames.indexOf("C0050000") < frames.indexOf("E0050010"),
             sent.constData());
    for (const QByteArray frame : {"E0050010", "E0051000", "E0052010", "E0053010", "W0645001"})
        QVERIFY2(frames.contains(frame), frames.join(' ').constData());
    // The scripted board goes on answering what it held, and the check says so.
    const QJsonObject r = Object(result->payload);
    QCOMPARE(r.value(QStringLiteral("ok")), QJsonValue(false));
    QVERIFY2(r.value(QStringLiteral("message")).toString().contains(QStringLiteral("kept")),
             result->payload.constData());
}

void BridgeCommandsTest::DriveEntersDrivingOnce()
{
    const QByteArray before = QuietReceived();
    QVERIFY(m_probe->Publish(Prefix + QStringLiteral("drive"), R"({"id":1,"direction":"F","speed":3})"));
    QVERIFY(m_probe->Publish(Prefix + QStringLiteral("drive"), R"({"id":2,"speed":8})"));
    QVERIFY(m_probe->Publish(Prefix + QStringLiteral("drive"), R"({"id":3,"direction":"L"})"));
    const auto last = m_probe->WaitFor(Prefix + QStringLiteral("result"), WithId(3));
    QVERIFY(last);
    QCOMPARE(Object(last->payload).value(QStringLiteral("ok")), QJsonValue(true));
    QCOMPARE(QuietReceived().mid(before.size()), QByteArray("M6000000F3000000L8000000"));
    const auto state = m_probe->WaitFor(Prefix + QStringLiteral("state"), AnyPayload);
    QCOMPARE(Object(state->payload).value(QStringLiteral("speed")), QJsonValue(8));
}

void BridgeCommandsTest::BadPayloadsSendNothing_data()
{
    QTest::addColumn<QString>("topic");
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<QString>("error");
    QTest::newRow("set: not JSON") << "set" << QByteArray("lampBeep=1") << "not JSON";
    QTest::newRow("set: wrong type") << "set" << QByteArray(R"({"crashBeep":1})")
                                     << "crashBeep must be true or false";
    QTest::newRow("set: out of range")
        << "set" << QByteArray(R"({"alarm":{"minutes":60}})") << "out of range";
    QTest::newRow("set: oversized") << "set" << QByteArray(4096, '{') << "payload too large";
    QTest::newRow("drive: out of range")
        << "drive" << QByteArray(R"({"direction":"B","speed":-1})") << "out of range";
    QTest::newRow("drive: unknown field")
        << "drive" << QByteArray(R"({"direction":"B","turbo":true})") << "unknown field turbo";
    QTest::newRow("send: broken escape") << "send" << QByteArray("version\\q") << "\\q";
}

void BridgeCommandsTest::BadPayloadsSendNothing()
{
    QFETCH(QString, topic);
    QFETCH(QByteArray, payload);
    QFETCH(QString, error);
    const QByteArray before = QuietReceived();
    const std::size_t from = m_probe->Count();
    QVERIFY(m_probe->Publish(Prefix + topic, payload));
    const auto result = m_probe->WaitFor(
        Prefix + QStringLiteral("result"),
        [&](const QByteArray &p) { return Object(p).value(QStringLiteral("command")).toString() == topic; },
        20000, from);
    QVERIFY(result);
    const QJsonObject r = Object(result->payload);
    QCOMPARE(r.value(QStringLiteral("ok")), QJsonValue(false));
    QVERIFY2(r.value(QStringLiteral("message")).toString().contains(error), result->payload.constData());
    QCOMPARE(QuietReceived(), before);
}

void BridgeCommandsTest::BurstKeepsOrderAndRefusesOverflow()
{
    const QByteArray before = QuietReceived();
    const std::size_t from = m_probe->Count();
    constexpr int Commands = 1000;
    const char directions[] = "FBLRS";
    for (int i = 0; i < Commands; ++i) {
        const QByteArray payload = QStringLiteral(R"({"id":%1,"direction":"%2","speed":%3})")
                                       .arg(i)
                                       .arg(QLatin1Char(directions[i % 5]))
                                       .arg(i % 10)
                                       .toUtf8();
        QVERIFY(m_probe->Publish(Prefix + QStringLiteral("drive"), payload));
    }
    // Every command gets its one result.
    QMap<int, QJsonObject> results;
    QList<int> acceptedOrder;
    bool twice = false;
    QVERIFY(QTest::qWaitFor(
        [&] {
            const auto seen = m_probe->Seen();
            results.clear();
            acceptedOrder.clear();
            for (std::size_t i = from; i < seen.size(); ++i) {
                if (seen[i].topic != Prefix + QStringLiteral("result"))
                    continue;
                const QJsonObject r = Object(seen[i].payload);
                const int id = r.value(QStringLiteral("id")).toInt(-1);
                twice = twice || results.contains(id);
                results.insert(id, r);
                if (r.value(QStringLiteral("ok")).toBool())
                    acceptedOrder << id;
            }
            return results.size() == Commands;
        },
        120000));
    QVERIFY2(!twice, "two results for one command");
    QByteArrayList expected;
    int refused = 0;
    for (auto it = results.begin(); it != results.end(); ++it) {
        if (it->value(QStringLiteral("ok")).toBool()) {
            expected << directions[it.key() % 5] + QByteArray::number(it.key() % 10) + "000000";
        } else {
            ++refused;
            QVERIFY2(
                it->value(QStringLiteral("message")).toString().contains(QStringLiteral("queue is full")),
                qPrintable(it->value(QStringLiteral("message")).toString()));
        }
    }
    QVERIFY2(refused > 0, "a burst of 1000 overflows a queue of 64");
    QVERIFY(acceptedOrder.size() >= 64);
    QVERIFY(std::is_sorted(acceptedOrder.begin(), acceptedOrder.end()));
    // Exactly the accepted motions reached the line, in the order they were sent.
    QCOMPARE(FramesOf(QuietReceived().mid(before.size()), "FBLRS"), expected);
}

void BridgeCommandsTest::SendWritesRawTextAndPublishesAnswer()
{
    const QByteArray before = QuietReceived();
    const std::size_t from = m_probe->Count();
    QVERIFY(m_probe->Publish(Prefix + QStringLiteral("send"), "version\\r"));
    const auto answer = m_probe->WaitFor(Prefix + QStringLiteral("received"), AnyPayload, 20000, from);
    QVERIFY(answer);
    QCOMPARE(answer->payload, QByteArray("Vantrelo board v1.1"));
    QCOMPARE(QuietReceived().mid(before.size()), QByteArray("version\r"));
}

QTEST_GUILESS_MAIN(BridgeCommandsTest)
#include "tst_bridge_commands.moc"
