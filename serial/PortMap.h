#pragma once

#include <QString>
#include <QStringList>

// Which device a port number reaches. CommPort N means, in this order:
//  1. the target of the link "comN" in "<config>/vantrelo/ports", where <config> is
//     $XDG_CONFIG_HOME or ~/.config. A link that exists wins even when its target is
//     missing: that port then does not exist. Instead of a link, comN may be a plain
//     text file holding the address of a network serial line, "rfc2217://HOST:PORT"
//     or "tcp://HOST:PORT" (see NetAddress.h); a link may point at such an address too.
//  2. otherwise the N-th serial port the machine really has: USB adapters (ttyUSB,
//     ttyACM) first, then the others, in natural order.
// Nothing here opens a device.

// How a port number reached its device, or why it reached none.
struct PortReach {
    int port = 0;
    QString link;  // the comN link that decided; empty when there is none
    QString linkTarget;  // where that link points, whether or not it exists
    int machinePorts = 0;  // how many serial ports the machine has (when no link decided)
    QString device;  // the device reached (or the network address); empty when none
    bool fromFile = false;  // comN is a text file, not a link
    bool network = false;  // `device` is a network address
    bool badAddress = false;  // comN holds a text meant as an address that is none (in linkTarget)
};
PortReach ReachPort(int port);

// The device ReachPort finds (or the address it holds); an empty string when the
// number reaches no device.
QString DeviceForPort(int port);

// The folder that holds the comN links.
QString PortLinkFolder();

// The machine's real serial ports in the order used by DeviceForPort: read from sysfs,
// without the consoles and the empty slots.
QStringList MachineSerialPorts();
