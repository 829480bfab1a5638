#pragma once

#include "serial/SerialCodes.h"

#include <QString>

// Whether the device a port number reaches could be opened now, and if not why,
// decided without opening it: the port map, stat(), access(), sysfs and the shared
// lock file.
enum class PortState {
    Available,
    NoDevice,  // the number reaches no device, or nothing is behind its node
    NoPermission,  // this account may not open the device
    InUse,  // another program holds it (holderPid names it when a lock does)
    OpenHere,  // this program has it open
    NotSerialLine,  // a file or device that is not a serial line
    NoServer,  // no network serial server answers at the address
};

struct PortProbe {
    int port = 0;
    // The device the port reaches (a link's missing target included); empty when none.
    QString device;
    // What reached it: "the link com1", "the file com1" or "the machine's 2nd serial port".
    QString route;
    // More about a network line: that its server answers, what raw TCP does not do.
    QString remark;
    PortState state = PortState::NoDevice;
    qint64 holderPid = 0;
    // Why it cannot be opened, as in "Could not open Comm1 (reason)"; empty when Available.
    QString reason;
};

// For a network address the server is asked only whether it answers: a connection
// made and closed at once, with a short timeout, sending the board nothing.
PortProbe ProbePort(int portNumber);
// What a port reaches, for a line of this program that has it open: nothing is
// probed (state OpenHere), so that a server is never asked while a line holds it.
PortProbe DescribeOpenPort(int portNumber);
// The same for a device named by its path, past the port map.
PortProbe ProbeDevicePath(const QString &device);

// Whether the port's device is there (the node exists) or its server answers; for
// watching a lost line come back. Opens no device and sends nothing.
bool PortDeviceIsThere(int portNumber);

// The reason inside "Could not open Comm1 (reason)" for an open of `portNumber` that
// failed with `code`: what a probe finds now, else what the code says about the device.
QString OpenFailureReason(int portNumber, SerialCode code);
QString OpenFailureReasonForDevice(const QString &device, SerialCode code);
