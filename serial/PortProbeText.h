#pragma once

#include "serial/NetAddress.h"

#include <QString>

#include <chrono>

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
// The account may not open the device; `group` is the group that may, one this
// account could join.
QString PermissionReason(const QString &device, const QString &group);
// The device's owner and mode keep the account out, and no group it could join would
// let it in: "owned by root with mode 0600: only root can open it".
QString OwnerModeReason(const QString &device, const QString &owner, const QString &group, unsigned mode);
// Permission denied with nothing more known (a folder on the way, say).
QString PlainPermissionReason(const QString &device);
// Another program holds the device; `pid` 0 when no lock names it, `holder` what
// that program is when known ("the Vantrelo bridge").
QString InUseReason(const QString &device, qint64 pid, const QString &holder = {});
// This program has the device open already.
QString OpenHereReason(const QString &device);
QString NotSerialLineReason(const QString &device);
// Any other failure: the device and what the system said.
QString OtherFailureReason(const QString &device, const QString &what);

// comN holds `text`, meant as a network address but none.
QString BadAddressReason(int port, const QString &text);
// The same for an address named directly, past the port map.
QString BadAddressReason(const QString &text);
// No connection to the server could be made (`failure`), given `timeout`.
QString NoServerReason(const NetAddress &address, const ConnectFailure &failure,
                       std::chrono::milliseconds timeout);
// A telnet server at an rfc2217:// address that refuses the COM-PORT option.
QString NoComPortOptionReason(const NetAddress &address);
// Connected to an rfc2217:// address, but no telnet answer came within `timeout`.
QString NoTelnetAnswerReason(const NetAddress &address, std::chrono::milliseconds timeout);
// What raw TCP does not do, for the port field's tooltip.
QString RawTcpRemark();
