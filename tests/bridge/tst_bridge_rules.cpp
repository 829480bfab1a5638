// The bridge's pure rules: topic levels, command payloads, the state and the
// discovery configs.

#include "bridge/BridgeCommands.h"
#include "bridge/BridgeState.h"
#include "bridge/BridgeTopics.h"
#include "bridge/Discovery.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QTest>

namespace {

BoardSettings Known()
{
    return BoardSettings{true, false, true, false, "07", "45", true, "21",
                         "12", "24",  "08", "30",  "15", 0,    {},   {}};
}

QJsonObject Object(const QByteArray &json)
{
    return QJsonDocument::fromJson(json).object();
}

}  // namespace

class BridgeRulesTest : public QObject {
    Q_OBJECT
private slots:
    void TopicLevels_data();
    void TopicLevels();
    void Refusals_data();
    void Refusals();
    void SetKeepsWhatIsNotGiven();
    void DriveTakesSpeedAlone();
    void StateNullsWhatIsUnknown();
    void DiscoveryFollowsTheSchema();
};

void BridgeRulesTest::TopicLevels_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("level");
    QTest::newRow("plain name kept, lower case") << "Kitchen"
                                                 << "kitchen";
    QTest::newRow("wildcards and separators become one underscore") << "a/+/#b c"
                                                                    << "a_b_c";
    QTest::newRow("leading and trailing junk dropped") << "  ~hall~ "
                                                       << "hall";
    QTest::newRow("nothing usable") << "/+#"
                                    << "board";
    QTest::newRow("non-ASCII letters are no level") << QString::fromUtf8("Küche") << "k_che";
}

void BridgeRulesTest::TopicLevels()
{
    QFETCH(QString, name);
    QFETCH(QString, level);
    QCOMPARE(TopicLevel(name), level);
    QCOMPARE(NodeFromDevice(QStringLiteral("/dev/ttyUSB0")), QStringLiteral("ttyusb0"));
    QCOMPARE(NodeFromDevice(QStringLiteral("rfc2217://192.168.1.20:2000")),
             QStringLiteral("192_168_1_20_2000"));
}

void BridgeRulesTest::Refusals_data()
{
    QTest::addColumn<QString>("topic");
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<QString>("error");
    QTest::newRow("set: not JSON") << "set" << QByteArray("{lampBeep: true") << "not JSON";
    QTest::newRow("set: an array") << "set" << QByteArray("[true]") << "not a JSON object";
    QTest::newRow("set: flag as a string")
        << "set" << QByteArray(R"({"lampBeep":"on"})") << "lampBeep must be true or false";
    QTest::newRow("set: alarm hour out of range")
        << "set" << QByteArray(R"({"alarm":{"hours":24}})") << "alarm.hours is out of range (0 to 23)";
    QTest::newRow("set: alarm minute not whole")
        << "set" << QByteArray(R"({"alarm":{"minutes":7.5}})") << "alarm.minutes must be a whole number";
    QTest::newRow("set: alarm not an object")
        << "set" << QByteArray(R"({"alarm":"07:30"})") << "alarm must be an object";
    QTest::newRow("set: date out of range")
        << "set" << QByteArray(R"({"date":"32/01/26"})") << "date is out of range";
    QTest::newRow("set: time of three digits")
        << "set" << QByteArray(R"({"time":"123:00:00"})") << "time must be a time";
    QTest::newRow("set: unknown field")
        << "set" << QByteArray(R"({"colour":"red"})") << "unknown field colour";
    QTest::newRow("set: line is not a setting")
        << "set" << QByteArray(R"({"line":"lost"})") << "unknown field line";
    QTest::newRow("set: now and a date") << "set" << QByteArray(R"({"now":true,"date":"01/01/26"})")
                                         << "now and date or time both set the clock";
    QTest::newRow("set: oversized") << "set" << QByteArray(2000, ' ') << "payload too large (2000 bytes";
    QTest::newRow("drive: no direction, no speed")
        << "drive" << QByteArray("{}") << "needs a direction or a speed";
    QTest::newRow("drive: unknown direction")
        << "drive" << QByteArray(R"({"direction":"Q"})") << "direction must be one of F, B, L, R and S";
    QTest::newRow("drive: lower case")
        << "drive" << QByteArray(R"({"direction":"f"})") << "direction must be one of";
    QTest::newRow("drive: speed 10") << "drive" << QByteArray(R"({"direction":"F","speed":10})")
                                     << "speed is out of range (0 to 9)";
    QTest::newRow("drive: speed as text")
        << "drive" << QByteArray(R"({"speed":"5"})") << "speed must be a whole number";
    QTest::newRow("send: empty") << "send" << QByteArray() << "nothing to send";
    QTest::newRow("send: broken escape") << "send" << QByteArray("status\\x4") << "\\x";
    QTest::newRow("send: oversized") << "send" << QByteArray(1025, 'a') << "payload too large (1025 bytes";
}

void BridgeRulesTest::Refusals()
{
    QFETCH(QString, topic);
    QFETCH(QByteArray, payload);
    QFETCH(QString, error);
    QString got;
    bool refused = false;
    if (topic == QLatin1String("set")) {
        const auto parsed = ParseSet(payload);
        refused = !parsed.request;
        got = parsed.error;
    } else if (topic == QLatin1String("drive")) {
        const auto parsed = ParseDrive(payload);
        refused = !parsed.request;
        got = parsed.error;
    } else {
        const auto parsed = ParseSend(payload);
        refused = !parsed.request;
        got = parsed.error;
    }
    QVERIFY(refused);
    QVERIFY2(got.contains(error), qPrintable(got));
}

void BridgeRulesTest::SetKeepsWhatIsNotGiven()
{
    const auto parsed = ParseSet(R"({"id":"a1","explorer":true,"alarm":{"hours":6},"time":"9:05:00"})");
    QVERIFY2(parsed.request, qPrintable(parsed.error));
    QCOMPARE(parsed.id.toString(), QStringLiteral("a1"));
    BoardSettings read = Known();
    read.SetUnknown(SettingField::Explorer, true);
    read.SetUnknown(SettingField::LampBeep, true);
    read.timeAt = std::chrono::steady_clock::now();
    const BoardSettings merged = WithRequest(read, *parsed.request);
    QVERIFY(merged.explorer);
    QVERIFY(!merged.IsUnknown(SettingField::Explorer));
    // Not given: stays as read, unknown included, so that Apply refuses it.
    QVERIFY(merged.IsUnknown(SettingField::LampBeep));
    QCOMPARE(merged.alarmHours, QStringLiteral("06"));
    QCOMPARE(merged.alarmMinutes, QStringLiteral("45"));
    QCOMPARE(merged.hours + merged.minutes + merged.seconds, QStringLiteral("090500"));
    QVERIFY(!merged.timeAt);
}

void BridgeRulesTest::DriveTakesSpeedAlone()
{
    const auto parsed = ParseDrive(R"({"speed":0})");
    QVERIFY(parsed.request);
    QVERIFY(!parsed.request->direction);
    QCOMPARE(*parsed.request->speed, 0);
    QVERIFY(parsed.id.isUndefined());
    QVERIFY(!Object(ResultJson(QStringLiteral("drive"), true, QStringLiteral("x")))
                 .contains(QStringLiteral("id")));
}

void BridgeRulesTest::StateNullsWhatIsUnknown()
{
    BoardSettings s = Known();
    s.SetUnknown(SettingField::CrashBeep, true);
    s.SetUnknown(SettingField::Month, true);
    s.alarmMinutes = QStringLiteral("x5");  // answered, but no number
    const QJsonObject state = Object(StateJson(&s, QStringLiteral("connected"), 7));
    QCOMPARE(state.value(QStringLiteral("lampBeep")), QJsonValue(true));
    QVERIFY(state.value(QStringLiteral("crashBeep")).isNull());
    QCOMPARE(state.value(QStringLiteral("explorer")), QJsonValue(false));
    const QJsonObject alarm = state.value(QStringLiteral("alarm")).toObject();
    QCOMPARE(alarm.value(QStringLiteral("hours")), QJsonValue(7));
    QVERIFY(alarm.value(QStringLiteral("minutes")).isNull());
    QCOMPARE(alarm.value(QStringLiteral("on")), QJsonValue(true));
    QVERIFY(state.value(QStringLiteral("date")).isNull());
    QCOMPARE(state.value(QStringLiteral("time")).toString(), QStringLiteral("08:30:15"));
    QCOMPARE(state.value(QStringLiteral("speed")), QJsonValue(7));
    QCOMPARE(state.value(QStringLiteral("line")).toString(), QStringLiteral("connected"));

    const QJsonObject none = Object(StateJson(nullptr, QStringLiteral("lost"), 5));
    for (const char *key : {"lampBeep", "modalityBeep", "crashBeep", "explorer", "date", "time"})
        QVERIFY2(none.value(QLatin1String(key)).isNull(), key);
    QVERIFY(none.value(QStringLiteral("alarm")).toObject().value(QStringLiteral("on")).isNull());
}

void BridgeRulesTest::DiscoveryFollowsTheSchema()
{
    const auto configs = DiscoveryConfigs(QStringLiteral("hall"), QStringLiteral("1.1"));
    QSet<QString> uniqueIds;
    QMap<QString, int> components;
    for (const DiscoveryConfig &c : configs) {
        const QStringList levels = c.topic.split(QLatin1Char('/'));
        QCOMPARE(levels.size(), 5);
        QCOMPARE(levels[0], QStringLiteral("homeassistant"));
        QCOMPARE(levels[2], QStringLiteral("hall"));
        QCOMPARE(levels[4], QStringLiteral("config"));
        ++components[levels[1]];
        const QJsonObject config = Object(c.payload);
        QVERIFY2(!config.isEmpty(), qPrintable(c.topic));
        uniqueIds.insert(config.value(QStringLiteral("unique_id")).toString());
        QCOMPARE(config.value(QStringLiteral("availability_topic")).toString(),
                 QStringLiteral("vantrelo/hall/availability"));
        const QJsonObject device = config.value(QStringLiteral("device")).toObject();
        QCOMPARE(device.value(QStringLiteral("identifiers")).toArray(),
                 QJsonArray{QStringLiteral("vantrelo_hall")});
        for (const char *key : {"name", "manufacturer", "model"})
            QVERIFY2(!device.value(QLatin1String(key)).toString().isEmpty(), key);
        if (levels[1] == QLatin1String("button")) {
            QVERIFY(!config.contains(QStringLiteral("state_topic")));
            QVERIFY(config.value(QStringLiteral("payload_press")).isString());
        } else {
            QCOMPARE(config.value(QStringLiteral("state_topic")).toString(),
                     QStringLiteral("vantrelo/hall/state"));
            QVERIFY(config.value(QStringLiteral("value_template"))
                        .toString()
                        .contains(QStringLiteral("value_json")));
        }
        if (levels[1] == QLatin1String("switch")) {
            // What the switch sends is a set command the bridge takes.
            for (const char *key : {"payload_on", "payload_off"}) {
                const auto set = ParseSet(config.value(QLatin1String(key)).toString().toUtf8());
                QVERIFY2(set.request, qPrintable(set.error));
            }
        }
        if (levels[1] == QLatin1String("number")) {
            // The template, rendered at the maximum, gives a command the bridge takes.
            const QString rendered
                = config.value(QStringLiteral("command_template"))
                      .toString()
                      .replace(QStringLiteral("{{ value | int }}"),
                               QString::number(config.value(QStringLiteral("max")).toInt()));
            const QString topic = config.value(QStringLiteral("command_topic")).toString();
            const QString error = topic.endsWith(QStringLiteral("/set"))
                                      ? ParseSet(rendered.toUtf8()).error
                                      : ParseDrive(rendered.toUtf8()).error;
            QVERIFY2(error.isEmpty(), qPrintable(rendered + QStringLiteral(": ") + error));
        }
    }
    QCOMPARE(int(uniqueIds.size()), int(configs.size()));
    QCOMPARE(components.value(QStringLiteral("switch")), 5);
    QCOMPARE(components.value(QStringLiteral("number")), 3);
    QCOMPARE(components.value(QStringLiteral("button")), 6);
    QCOMPARE(components.value(QStringLiteral("sensor")), 1);
}

QTEST_GUILESS_MAIN(BridgeRulesTest)
#include "tst_bridge_rules.moc"
