#pragma once

#include "serial/SerialCodes.h"

#include <QString>

// Whether a line can be opened now, and the words for why an open failed. The
// command line's one view of these questions: `ports` and every open failure go
// through the functions here.

enum class PortAvailability { Available, NoDevice, NoPermission, InUse, NotSerial };

struct PortStatus {
    QString device;  // what the port reaches; empty when nothing
    PortAvailability availability = PortAvailability::NoDevice;
};

// Looks at the device a port number reaches without opening it.
PortStatus ProbePortStatus(int port);

// "available", "no device", "no permission", "in use", "not a serial line".
const char *AvailabilityText(PortAvailability availability);

// The reason inside "could not open Comm1 (...)": the device and what stopped it,
// such as "/dev/ttyUSB0: permission denied; join the dialout group", or
// "no device" when the port reaches none.
QString OpenFailureText(const QString &device, SerialCode code);
