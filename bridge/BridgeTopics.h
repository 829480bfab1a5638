#pragma once

#include <QString>

// The topics of one bridge: everything below "vantrelo/<node>/", where the node is
// one topic level made of what every broker and Home Assistant take.

// A topic level from a name: letters, digits, '-' and '_' stay (letters in lower
// case), every other run of characters becomes one '_'; leading and trailing '_'
// go. A name with nothing left gives "board". "/dev/ttyUSB0" gives "dev_ttyusb0".
QString TopicLevel(const QString &name);

// The node a device's path names: its last path element ("ttyUSB0" of
// "/dev/ttyUSB0", "192_168_1_20_2000" of "rfc2217://192.168.1.20:2000"), as a level.
QString NodeFromDevice(const QString &device);

struct BridgeTopics {
    QString prefix;  // "vantrelo/<node>/"

    QString State() const { return prefix + QStringLiteral("state"); }
    QString Availability() const { return prefix + QStringLiteral("availability"); }
    QString Set() const { return prefix + QStringLiteral("set"); }
    QString Drive() const { return prefix + QStringLiteral("drive"); }
    QString Send() const { return prefix + QStringLiteral("send"); }
    QString Result() const { return prefix + QStringLiteral("result"); }
    QString Received() const { return prefix + QStringLiteral("received"); }
};

BridgeTopics TopicsFor(const QString &node);
