#pragma once

#include <QString>
#include <QStringList>

#include <sys/types.h>

// The machine's serial ports as the kernel describes them in sysfs, read without
// opening any device. Every path here is taken under SystemRoot(), so that tests can
// describe a machine of their own.

// "" for the machine itself; otherwise the folder named by VANTRELO_SYSTEM_ROOT (read
// at every call), which stands in for "/" and holds sys/, proc/ and dev/.
QString SystemRoot();

// The ttys the kernel uses as its console ("ttyS0"), from the console's active list
// in sysfs and from /proc/consoles.
QStringList ConsoleTtys();

// The device paths of the machine's serial ports, in the order sysfs lists them:
// every tty with a device behind it, except empty serial-core slots (type 0) and the
// consoles. Device names are mapped to nodes under <root>/dev.
QStringList SysfsSerialPorts();

// What the kernel says a character device is.
enum class CharDeviceKind {
    SerialLine,  // a tty with hardware behind it, or a pseudo-terminal
    EmptySlot,  // a serial-core port with no UART behind it
    NotSerialLine,  // another kind of device, or a tty without a line (console, VT)
    Unknown,  // sysfs says nothing about it
};
CharDeviceKind KindOfCharDevice(dev_t device);
