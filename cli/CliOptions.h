#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The command line of vantrelo-cli as plain values. Parsing is a pure function, so
// every rule (options before or after the command, values checked before any line
// is opened) is tested without a process.

enum class CliCommand { None, Ports, Read, Apply, Drive, Send, Monitor, Bridge };

// Where the line is and how it runs; what is not given comes from the settings file.
struct LineOptions {
    std::optional<int> port;
    std::optional<std::string> device;
    std::optional<std::string> settings;  // the component's settings text
    std::optional<std::int32_t> factor;
    std::optional<std::string> settingsFile;
};

// What `apply` changes; every field left empty keeps the board's value. The number
// texts are as typed (a single digit is padded when the frame is built).
struct ApplyChanges {
    std::optional<bool> lampBeep;
    std::optional<bool> modalityBeep;
    std::optional<bool> crashBeep;
    std::optional<bool> explorer;
    std::optional<std::array<std::string, 2>> alarm;  // hours, minutes
    std::optional<bool> alarmOn;
    std::optional<std::array<std::string, 3>> date;  // day, month, year
    std::optional<std::array<std::string, 3>> time;  // hours, minutes, seconds
    bool now = false;
    // Read the settings back afterwards and compare (off with --no-verify).
    bool verify = true;
};

// How `bridge` reaches its broker and names its topics.
struct BridgeCliOptions {
    std::string host = "localhost";
    int port = 0;  // 0: the default for plain or TLS
    std::string user;
    std::string passwordFile;
    std::string caFile;
    std::string certFile;
    std::string keyFile;
    std::string name;  // empty: from the port's device
    int refreshSeconds = 600;
    bool discovery = true;
};

struct CliOptions {
    CliCommand command = CliCommand::None;
    bool help = false;
    bool version = false;
    LineOptions line;
    bool json = false;  // read
    ApplyChanges apply;  // apply
    char direction = 0;  // drive: F, B, L, R or S
    int speed = 5;  // drive
    std::string sendBytes;  // send: TEXT with its escapes decoded
    double waitSeconds = 1.0;  // send
    bool hex = false;  // monitor
    bool timestamps = false;  // monitor
    BridgeCliOptions bridge;  // bridge
};

// Either the options or the one-line reason they are not usable.
struct CliParse {
    std::optional<CliOptions> options;
    std::string error;
    bool pointToHelp = true;  // false when the error names the value and its rule
};

// Parses the arguments after the program name.
CliParse ParseCliOptions(const std::vector<std::string> &args);

// The text --help prints.
std::string CliUsage();
