/*
 * Records what a line was opened on and later finds that same thing again. IdentifyPort tells
 * three cases apart: a path given directly, an entry of the port map, or one of the machine's own
 * ports, for which IdentifyTty also collects the sysfs details. LookForDevice takes that record
 * after a hang-up and applies the test that fits the case, using SameDevice for machine ports.
 * DescribeAwaited puts the same record into words, naming what the search goes by.
 */
#include "serial/PortIdentity.h"

#include "serial/NetAddress.h"
#include "serial/PortMap.h"
#include "serial/SysfsPorts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

namespace {

// How far above the tty's device its USB interface may sit: the device is the
// interface itself (ttyACM) or the usb-serial port just below it (ttyUSB).
constexpr int MostLevelsToInterface = 2;

// A sysfs attribute without its line end; reading it opens no device.
QString Attribute(const QString &folder, const char *name)
{
    QFile file(folder + QLatin1Char('/') + QLatin1String(name));
    // A missing attribute reads as an empty string, which is how IdentifyTty learns that an
    // adapter has no serial number.
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.read(4096)).trimmed();
}

QString WithoutRoot(const QString &path)
{
    // The paths handed in are canonical, so the root is made canonical too, or a root reached
    // through a link would never match. With the root /tmp/r, /tmp/r/sys/devices/x becomes
    // /sys/devices/x.
    const QString root = SystemRoot().isEmpty() ? QString() : QFileInfo(SystemRoot()).canonicalFilePath();
    return !root.isEmpty() && path.startsWith(root + QLatin1Char('/')) ? path.mid(root.size()) : path;
}

// The tty's name in sysfs for a node under <root>/dev ("ttyUSB0"; a '/' as '!').
QString TtyName(const QString &node)
{
    const QString dev = SystemRoot() + QStringLiteral("/dev/");
    if (!node.startsWith(dev))
        return QFileInfo(node).fileName();
    QString name = node.mid(dev.size());
    name.replace(QLatin1Char('/'), QLatin1Char('!'));
    return name;
}

bool Exists(const QString &path)
{
    // Follows links, so a link whose target is gone counts as absent. Only existence is asked, not
    // whether the node may be opened.
    return ::access(QFile::encodeName(path).constData(), F_OK) == 0;
}

bool IsNetAddress(const QString &text)
{
    return LooksLikeNetAddress(text.toStdString());
}

QString AdapterName(const TtyIdentity &tty)
{
    return tty.usbName.isEmpty() ? tty.usbVendor + QLatin1Char(':') + tty.usbProduct : tty.usbName;
}

QString EntryKind(const QString &entry)
{
    return (QFileInfo(entry).isSymLink() ? QStringLiteral("the link ") : QStringLiteral("the file "))
           + QFileInfo(entry).fileName();
}

}  // namespace

TtyIdentity IdentifyTty(const QString &node)
{
    TtyIdentity tty;
    const QString device = QFileInfo(SystemRoot() + QStringLiteral("/sys/class/tty/") + TtyName(node)
                                     + QStringLiteral("/device"))
                               .canonicalFilePath();
    // Without a device folder the identity stays empty, and SameDevice never matches an empty one.
    if (device.isEmpty())
        return tty;
    // Stands for a port that is not on USB; replaced further down once a USB interface is found.
    tty.sysfsDevice = WithoutRoot(device);
    QDir folder(device);
    // Looks at the device folder and up to two above it. For a ttyUSB0 in .../1-2/1-2:1.0/ttyUSB0
    // the first turn finds nothing and the second stops at 1-2:1.0, the interface.
    for (int up = 0; up <= MostLevelsToInterface; ++up) {
        if (QFileInfo::exists(folder.filePath(QStringLiteral("bInterfaceNumber")))) {
            // Kept before going up: the interface number is read here, while vendor, product and
            // serial number belong to the USB device one folder above.
            const QString interface = folder.path();
            folder.cdUp();
            const QString usb = folder.path();
            tty.usbVendor = Attribute(usb, "idVendor");
            // IsUsb() goes by the vendor, so without one the port is left as a non-USB port, known
            // by its device folder.
            if (tty.usbVendor.isEmpty())
                return tty;
            tty.usbProduct = Attribute(usb, "idProduct");
            tty.usbSerial = Attribute(usb, "serial");
            tty.usbInterface = Attribute(interface, "bInterfaceNumber");
            // Trimming drops the joining blank when either part is missing; with both missing the
            // name is empty and AdapterName falls back to vendor:product.
            tty.usbName
                = (Attribute(usb, "manufacturer") + QLatin1Char(' ') + Attribute(usb, "product")).trimmed();
            tty.usbPort = QFileInfo(usb).fileName();
            // The interface stays where it is when the tty comes back under another number.
            tty.sysfsDevice = WithoutRoot(interface);
            return tty;
        }
        if (!folder.cdUp())
            break;
    }
    return tty;
}

bool SameDevice(const TtyIdentity &was, const TtyIdentity &now)
{
    // Two ports that sysfs knows nothing about would otherwise compare as equal.
    if (was.sysfsDevice.isEmpty())
        return false;
    // The place is left out on purpose of this test, so an adapter plugged into another socket is
    // still found. The interface tells apart the ports of one adapter, which share its serial
    // number.
    if (!was.usbSerial.isEmpty())
        return now.usbSerial == was.usbSerial && now.usbVendor == was.usbVendor
               && now.usbProduct == was.usbProduct && now.usbInterface == was.usbInterface;
    // Here the place decides, but a device that does have a serial number cannot be the one that
    // had none.
    return now.usbSerial.isEmpty() && now.sysfsDevice == was.sysfsDevice;
}

PortIdentity IdentifyPort(int port, const QString &devicePath)
{
    PortIdentity identity;
    identity.port = port;
    // A given path wins over the port number, and the port map is not asked at all.
    if (!devicePath.isEmpty()) {
        identity.by = PortIdentity::By::Path;
        identity.device = devicePath;
        return identity;
    }
    const PortReach reach = ReachPort(port);
    identity.device = reach.device;
    // A named entry is remembered by its name, not by the hardware behind it, so no sysfs identity
    // is read for it.
    if (!reach.link.isEmpty()) {
        identity.by = PortIdentity::By::Entry;
        identity.entry = reach.link;
        return identity;
    }
    identity.by = PortIdentity::By::MachinePort;
    if (!reach.device.isEmpty())
        identity.tty = IdentifyTty(reach.device);
    return identity;
}

QString LookForDevice(const PortIdentity &identity)
{
    switch (identity.by) {
        case PortIdentity::By::Nothing: return QString();
        case PortIdentity::By::Path:
            // A network address is handed back unchecked, since it has no node to look for;
            // whether its server answers is for the caller to find out.
            return IsNetAddress(identity.device) || Exists(identity.device) ? identity.device : QString();
        case PortIdentity::By::Entry: {
            // The entry decides, also when the operator has pointed it elsewhere
            // meanwhile; once it is gone the number's other meanings are not taken.
            const PortReach reach = ReachPort(identity.port);
            // Compared with the entry recorded at opening, so a number that is now reached by
            // another entry, or by none, does not count as the line being back.
            if (reach.link != identity.entry || reach.device.isEmpty())
                return QString();
            return reach.network || Exists(reach.device) ? reach.device : QString();
        }
        case PortIdentity::By::MachinePort:
            for (const QString &node : MachineSerialPorts()) {
                const TtyIdentity tty = IdentifyTty(node);
                // A port that had no sysfs device when opened can only be known by its node name,
                // and only while sysfs still has none for it. Any other port is matched by
                // identity, so what was ttyUSB0 may be returned as ttyUSB1.
                const bool same = identity.tty.sysfsDevice.isEmpty()
                                      ? node == identity.device && tty.sysfsDevice.isEmpty()
                                      : SameDevice(identity.tty, tty);
                // The result is what gets opened, so the node itself must be there as well.
                if (same && Exists(node))
                    return node;
            }
            return QString();
    }
    return QString();
}

QString DescribeAwaited(const PortIdentity &identity)
{
    const QString was = QStringLiteral(" (was %1)").arg(identity.device);
    switch (identity.by) {
        case PortIdentity::By::Nothing: return QString();
        case PortIdentity::By::Path:
            return IsNetAddress(identity.device) ? QStringLiteral("the server at ") + identity.device
                                                 : identity.device;
        case PortIdentity::By::Entry:
            return (IsNetAddress(identity.device) ? QStringLiteral("the server at ") : QString())
                   + identity.device + QStringLiteral(" (") + EntryKind(identity.entry) + QLatin1Char(')');
        case PortIdentity::By::MachinePort: {
            const TtyIdentity &tty = identity.tty;
            // The node name is all that is known here, so adding the "was" part would only say it
            // twice.
            if (tty.sysfsDevice.isEmpty())
                return identity.device;
            if (!tty.IsUsb())
                return QStringLiteral("the serial port at ") + tty.sysfsDevice + was;
            // Names the USB socket, because an adapter without a serial number is recognised only
            // in the same place.
            if (tty.usbSerial.isEmpty())
                return QStringLiteral("the USB adapter %1 on USB port %2").arg(AdapterName(tty), tty.usbPort)
                       + was;
            const QString interface = tty.usbInterface.toInt() == 0
                                          ? QString()
                                          : QStringLiteral(", interface %1").arg(tty.usbInterface.toInt());
            // Both values go in with one arg call, so a "%2" inside the adapter's own name is not
            // taken for a placeholder.
            return QStringLiteral("the USB adapter %1 serial %2").arg(AdapterName(tty), tty.usbSerial)
                   + interface + was;
        }
    }
    return QString();
}
