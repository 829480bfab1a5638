#pragma once

#include <QString>

// What a line that was opened is, so that after a hang-up it is found again as that
// device and not as whatever now answers to its port number. Read from the port map
// and sysfs only; nothing here opens a device.

// A serial port of the machine as sysfs describes it. A USB adapter is known by its
// vendor, product, serial number and interface; one without a serial number, like a
// built-in port, by where its device sits in sysfs (for USB the interface's folder,
// which stays the same when the tty comes back under another number).
struct TtyIdentity {
    QString usbVendor;  // idVendor; empty for a port that is not on USB
    QString usbProduct;  // idProduct
    QString usbSerial;  // serial; empty when the adapter has none
    QString usbInterface;  // bInterfaceNumber, as sysfs writes it ("00")
    QString usbName;  // manufacturer and product, as the adapter names itself
    QString usbPort;  // the USB device's folder, its bus and socket ("1-2")
    QString sysfsDevice;  // the device's folder in sysfs, without the system root

    bool IsUsb() const { return !usbVendor.isEmpty(); }
};

// The identity of the machine's serial port at `node` (a node under <root>/dev as
// MachineSerialPorts lists them); an empty one when sysfs has no device for it.
TtyIdentity IdentifyTty(const QString &node);

// Whether two identities name one device: by serial number and interface when the
// first has a serial number, else by the place in sysfs.
bool SameDevice(const TtyIdentity &was, const TtyIdentity &now);

// What a line was opened on.
struct PortIdentity {
    enum class By {
        Nothing,  // not opened yet
        Path,  // a device or address given past the port map
        Entry,  // the comN link or address file in the ports folder
        MachinePort,  // the machine's own numbering, no entry
    };
    By by = By::Nothing;
    int port = 0;
    QString entry;  // the comN entry (Entry)
    QString device;  // the node or network address that was open
    TtyIdentity tty;  // MachinePort
};

// What opening `port` now reaches (or `devicePath`, when one is given past the port
// map): `device` is what to open, empty when nothing is reached.
PortIdentity IdentifyPort(int port, const QString &devicePath);

// Where the lost line's device is now: the node to open, or the network address
// whose server is still to be asked; empty while it is not back. A named entry is
// followed to what it names now; a machine port is only the same device, whatever
// number the system now gives it.
QString LookForDevice(const PortIdentity &identity);

// What a lost line waits for, in words: "the USB adapter FTDI FT232R serial A12345
// (was /dev/ttyUSB0)".
QString DescribeAwaited(const PortIdentity &identity);
