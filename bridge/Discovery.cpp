/*
 * Builds the retained discovery messages through which Home Assistant learns of one board's
 * entities. A table lists the entities with the fields peculiar to their kind; a loop then adds
 * the naming, device and availability fields they share and derives the topic. The command
 * payloads must stay within what ParseSet and ParseDrive accept, and the value templates must
 * follow the keys StateJson writes, so a renamed key has to change in those places together.
 */
#include "bridge/Discovery.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// One row of the table. The component and object become levels of the config topic, and the object
// also ends the unique id; fields holds only what the shared part does not add.
struct Entity {
    const char *component;
    const char *object;
    const char *name;
    QJsonObject fields;
};

// A switch over one flag of the state: the template maps null to None, which Home
// Assistant shows as unknown.
Entity Switch(const char *object, const char *name, const QString &path, const QString &key,
              const QString &set)
{
    // The key goes into the command and the path into the state template: "lampBeep" gives
    // {"lampBeep":true} to switch on. state_on and state_off are needed because the template
    // yields ON or OFF, while Home Assistant would otherwise compare the state with the JSON
    // payloads. The single arg call replaces both %1 marks.
    return {"switch",
            object,
            name,
            {{QStringLiteral("command_topic"), set},
             {QStringLiteral("payload_on"), QStringLiteral("{\"%1\":true}").arg(key)},
             {QStringLiteral("payload_off"), QStringLiteral("{\"%1\":false}").arg(key)},
             {QStringLiteral("state_on"), QStringLiteral("ON")},
             {QStringLiteral("state_off"), QStringLiteral("OFF")},
             {QStringLiteral("value_template"),
              QStringLiteral(
                  "{% if value_json.%1 is none %}None{% elif value_json.%1 %}ON{% else %}OFF{% endif %}")
                  .arg(path)}}};
}

// The maximum is inclusive and must match the range the command parser allows, such as 23 for
// hours. The command template is rendered by Home Assistant with the entered value: for 7 the
// hours template sends {"alarm":{"hours":7}}. In its closing braces the first two end the template
// expression and the rest close the JSON objects, two for the alarm and one for the speed.
Entity Number(const char *object, const char *name, const QString &path, int max, const QString &topic,
              const QString &commandTemplate)
{
    return {"number",
            object,
            name,
            {{QStringLiteral("command_topic"), topic},
             {QStringLiteral("command_template"), commandTemplate},
             {QStringLiteral("min"), 0},
             {QStringLiteral("max"), max},
             {QStringLiteral("step"), 1},
             {QStringLiteral("mode"), QStringLiteral("box")},
             {QStringLiteral("value_template"),
              QStringLiteral("{% if value_json.%1 is none %}None{% else %}{{ value_json.%1 }}{% endif %}")
                  .arg(path)}}};
}

// The payload is sent as it stands on a press; there is no template, as a button has no value to
// show.
Entity Button(const char *object, const char *name, const QString &topic, const QString &press)
{
    return {"button",
            object,
            name,
            {{QStringLiteral("command_topic"), topic}, {QStringLiteral("payload_press"), press}}};
}

}  // namespace

std::vector<DiscoveryConfig> DiscoveryConfigs(const QString &node, const QString &version)
{
    const BridgeTopics topics = TopicsFor(node);
    const QString set = topics.Set();
    const QString drive = topics.Drive();
    // arg returns a new string and leaves the pattern alone, so it serves all five motions: 'F'
    // gives {"direction":"F"}.
    const QString motion = QStringLiteral("{\"direction\":\"%1\"}");
    // The alarm switch is written out because Switch builds a flat {"key":true}, whereas this
    // command nests "on" inside "alarm". Speed is commanded on the drive topic but read back from
    // the state like the other numbers. The clock sensor has no command topic, and shows a value
    // only when both date and time are known.
    const std::vector<Entity> entities = {
        Switch("lamp_beep", "Lamp beep", QStringLiteral("lampBeep"), QStringLiteral("lampBeep"), set),
        Switch("modality_beep", "Modality beep", QStringLiteral("modalityBeep"),
               QStringLiteral("modalityBeep"), set),
        Switch("crash_beep", "Crash beep", QStringLiteral("crashBeep"), QStringLiteral("crashBeep"), set),
        Switch("explorer", "Explorer", QStringLiteral("explorer"), QStringLiteral("explorer"), set),
        {"switch",
         "alarm_on",
         "Alarm",
         {{QStringLiteral("command_topic"), set},
          {QStringLiteral("payload_on"), QStringLiteral("{\"alarm\":{\"on\":true}}")},
          {QStringLiteral("payload_off"), QStringLiteral("{\"alarm\":{\"on\":false}}")},
          {QStringLiteral("state_on"), QStringLiteral("ON")},
          {QStringLiteral("state_off"), QStringLiteral("OFF")},
          {QStringLiteral("value_template"),
           QStringLiteral("{% if value_json.alarm.on is none %}None{% elif value_json.alarm.on %}ON"
                          "{% else %}OFF{% endif %}")}}},
        Number("alarm_hours", "Alarm hours", QStringLiteral("alarm.hours"), 23, set,
               QStringLiteral("{\"alarm\":{\"hours\":{{ value | int }}}}")),
        Number("alarm_minutes", "Alarm minutes", QStringLiteral("alarm.minutes"), 59, set,
               QStringLiteral("{\"alarm\":{\"minutes\":{{ value | int }}}}")),
        Number("speed", "Speed", QStringLiteral("speed"), 9, drive,
               QStringLiteral("{\"speed\":{{ value | int }}}")),
        Button("forward", "Forward", drive, motion.arg(QLatin1Char('F'))),
        Button("backward", "Backward", drive, motion.arg(QLatin1Char('B'))),
        Button("left", "Left", drive, motion.arg(QLatin1Char('L'))),
        Button("right", "Right", drive, motion.arg(QLatin1Char('R'))),
        Button("stop", "Stop", drive, motion.arg(QLatin1Char('S'))),
        Button("set_clock", "Set clock from this computer", set, QStringLiteral("{\"now\":true}")),
        {"sensor",
         "clock",
         "Clock",
         {{QStringLiteral("value_template"),
           QStringLiteral("{% if value_json.date is none or value_json.time is none %}None"
                          "{% else %}{{ value_json.date }} {{ value_json.time }}{% endif %}")}}},
    };

    // With the node "ttyusb0" this is "vantrelo_ttyusb0", and the lamp switch gets the unique id
    // "vantrelo_ttyusb0_lamp_beep". Home Assistant recognises entities by that id, so another node
    // or object name makes a new entity and not a renamed one.
    const QString deviceId = QStringLiteral("vantrelo_") + node;
    // The same device block goes into all the configs; its identifier is what makes Home Assistant
    // group the entities under one device.
    const QJsonObject device{{QStringLiteral("identifiers"), QJsonArray{deviceId}},
                             {QStringLiteral("name"), QStringLiteral("Vantrelo ") + node},
                             {QStringLiteral("manufacturer"), QStringLiteral("Vantrelo")},
                             {QStringLiteral("model"), QStringLiteral("Home-automation board")},
                             {QStringLiteral("sw_version"), version}};
    std::vector<DiscoveryConfig> configs;
    for (const Entity &e : entities) {
        QJsonObject config = e.fields;
        config.insert(QStringLiteral("name"), QLatin1String(e.name));
        config.insert(QStringLiteral("unique_id"), deviceId + QLatin1Char('_') + QLatin1String(e.object));
        config.insert(QStringLiteral("device"), device);
        // Home Assistant compares the availability payload literally, so whatever is published on
        // that topic must be exactly "online" or "offline".
        config.insert(QStringLiteral("availability_topic"), topics.Availability());
        config.insert(QStringLiteral("payload_available"), QStringLiteral("online"));
        config.insert(QStringLiteral("payload_not_available"), QStringLiteral("offline"));
        // Buttons have no state; everything else reads the one state topic.
        if (QLatin1String(e.component) != QLatin1String("button"))
            config.insert(QStringLiteral("state_topic"), topics.State());
        // For the lamp switch on node "ttyusb0" this gives
        // "homeassistant/switch/ttyusb0/lamp_beep/config". The component has to be in the topic,
        // as Home Assistant takes the kind of entity from there.
        configs.push_back({QStringLiteral("homeassistant/%1/%2/%3/config")
                               .arg(QLatin1String(e.component), node, QLatin1String(e.object)),
                           QJsonDocument(config).toJson(QJsonDocument::Compact)});
    }
    return configs;
}
