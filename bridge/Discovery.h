#pragma once

#include "bridge/BridgeTopics.h"

#include <QByteArray>
#include <QString>

#include <vector>

// Home Assistant's MQTT discovery for one board: a device with switches for the
// four flags and the alarm's enable, numbers for the alarm's hours and minutes and
// for the speed, a button for each motion and one that sets the board's clock from
// this computer's, and a sensor for the board's clock. Each entity's config is
// retained on "homeassistant/<component>/<node>/<object>/config"; an empty retained
// payload there removes it.
struct DiscoveryConfig {
    QString topic;
    QByteArray payload;
};

std::vector<DiscoveryConfig> DiscoveryConfigs(const QString &node, const QString &version);
