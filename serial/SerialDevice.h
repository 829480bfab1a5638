#pragma once

#include "serial/LineSettings.h"
#include "serial/SerialCodes.h"

#include <string>

// An open serial device: the descriptor and whether it is a real UART (it has
// modem lines; a pseudo-terminal has none and normalises the character format).
struct SerialDevice {
    int fd = -1;
    bool isUart = false;
};

// Opens `path` non-blocking and exclusively (TIOCEXCL and an flock, which also holds
// against root), sets the line to `settings` and checks it, raises DTR and lowers
// RTS, and drops input that waited in the kernel. On failure nothing stays open.
SerialCode OpenSerialDevice(const std::string &path, const LineSettings &settings, SerialDevice &device);

// Sets the line of an open device to `settings`; when a UART does not take them the
// line is put back as it was and SettingsRefused returned.
SerialCode ApplyLineSettings(const SerialDevice &device, const LineSettings &settings);

// Closes the device and releases its exclusive hold.
void CloseSerialDevice(SerialDevice &device);
