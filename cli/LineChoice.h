#pragma once

#include "cli/CliOptions.h"
#include "settings/SettingsFile.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <string>

// The line a command uses and how it is paced.
struct LineChoice {
    int port = 1;
    std::string device;  // set by --device; empty: the port map
    std::string settings = "1200,N,8,1";
    std::int32_t factor = 1;

    friend bool operator==(const LineChoice &, const LineChoice &) = default;
};

// Options first, then what the settings file holds, then Comm1, 1200,N,8,1 and
// factor 1. The file's line texts compose the settings text as the window's four
// fields do; a stored factor of 0 means 1, as at the window's start.
LineChoice ChooseLine(const LineOptions &options, const std::optional<StoredSettings> &stored);

// "Comm1" for a port number, the path for a device.
QString LineName(const LineChoice &choice);
