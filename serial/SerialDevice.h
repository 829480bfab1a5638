#pragma once

#include "serial/LineSettings.h"
#include "serial/SerialCodes.h"

#include <string>

// An open serial device: the descriptor, whether it is a real UART (it has modem
// lines; a pseudo-terminal has none and normalises the character format), and the
// lock file taken for it (empty when the lock folder takes none).
struct SerialDevice {
    int fd = -1;
    bool isUart = false;
    std::string lockPath;
};

// Takes the device's shared lock file first (see PortLock; a device another program
// holds is refused without being opened), then opens `path` non-blocking and
// exclusively (TIOCEXCL and an flock, which also holds against root), sets the line to `settings` and checks
// it, raises DTR and lowers RTS, and drops input that waited in the kernel. On failure nothing stays open.
SerialCode OpenSerialDevice(const std::string &path, const LineSettings &settings, SerialDevice &device);

// Sets the line of an open device to `settings`; when a UART does not take them the
// line is put back as it was and SettingsRefused returned.
SerialCode ApplyLineSettings(const SerialDevice &device, const LineSettings &settings);

// Closes the device and releases its exclusive hold and its lock file.
void CloseSerialDevice(SerialDevice &device);
