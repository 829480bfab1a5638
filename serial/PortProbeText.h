#pragma once

#include <QString>

// The words of the reasons a port cannot be opened, as they stand inside
// "Could not open Comm1 (reason)". Plain text building, nothing looked up.

// "1st", "2nd", "3rd", "4th", "11th", "22nd".
QString Ordinal(int n);

// The comN link points at a device that does not exist.
QString MissingLinkTargetReason(int port, const QString &target);
// No link: the number lies beyond the machine's `machinePorts` serial ports.
QString BeyondMachinePortsReason(int port, int machinePorts);
// The device node the port reaches is missing.
QString MissingDeviceReason(const QString &device);
// A serial-core slot with no UART behind it.
QString EmptySlotReason(const QString &device);
// No device answers behind an existing node (an adapter just pulled, for one).
QString DeviceGoneReason(const QString &device);
// The account may not open the device; `group` is the group that may.
QString PermissionReason(const QString &device, const QString &group);
// Another program holds the device; `pid` 0 when no lock names it.
QString InUseReason(const QString &device, qint64 pid);
// This program has the device open already.
QString OpenHereReason(const QString &device);
QString NotSerialLineReason(const QString &device);
// Any other failure: the device and what the system said.
QString OtherFailureReason(const QString &device, const QString &what);

// comN holds `text`, meant as a network address but none.
QString BadAddressReason(int port, const QString &text);
// No server answers at `hostPort` ("127.0.0.1:2000"): `err` an errno value, or the
// host's name not found.
QString NoServerReason(const QString &hostPort, int err, bool unknownHost);
// What raw TCP does not do, for the port field's tooltip.
QString RawTcpRemark();
