/*
 * Tells whether a port's device could be opened, and words the reason when an open has failed. The
 * probe resolves the port number to a path, then asks the file system and the kernel's lock table,
 * and never opens the device. The failure text starts from the serial code instead, and looks at
 * the file system only where the code alone does not settle the cause or the advice.
 */
#include "cli/PortStatus.h"

#include "serial/PortMap.h"

#include <QFile>

#include <grp.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <vector>

namespace {

// True when some process holds a lock on the file, as the serial component does
// for the whole time a line is open. Read from the kernel's lock table, so the
// device itself is not touched.
bool DeviceLocked(const struct stat &device)
{
    // A table that cannot be opened counts as no lock found.
    QFile locks(QStringLiteral("/proc/locks"));
    if (!locks.open(QIODevice::ReadOnly))
        return false;
    // The table names a file by major and minor number in hex, at least two digits each, and by
    // inode in decimal. Inode 412 on a file system numbered 0 and 6 gives "00:06:412". The numbers
    // come from st_dev, the file system holding the node, not from st_rdev, the device the node
    // stands for.
    const QByteArray wanted = QByteArray::number(major(device.st_dev), 16).rightJustified(2, '0') + ':' +
                              QByteArray::number(minor(device.st_dev), 16).rightJustified(2, '0') + ':' +
                              QByteArray::number(quint64(device.st_ino));
    for (const QByteArray &line : locks.readAll().split('\n')) {
        // simplified() folds runs of blanks into one, so the split gives no empty fields between
        // columns.
        for (const QByteArray &field : line.simplified().split(' ')) {
            if (field == wanted)
                return true;
        }
    }
    return false;
}

bool InGroup(gid_t group)
{
    // The effective group is asked for separately, since getgroups need not include it.
    if (getegid() == group)
        return true;
    // A size of 0 only asks for the number of groups; the second call fills the list.
    const int count = getgroups(0, nullptr);
    std::vector<gid_t> groups(size_t(count > 0 ? count : 0));
    if (count > 0 && getgroups(count, groups.data()) == count) {
        for (const gid_t g : groups) {
            if (g == group)
                return true;
        }
    }
    return false;
}

// "; join the dialout group" when the device's group would give access and we
// are not in it.
QString PermissionHint(const QString &device)
{
    struct stat info {};
    // The hint needs both group read and group write, as a serial line is opened for both; with
    // either one missing, joining the group would not help.
    if (::stat(device.toLocal8Bit().constData(), &info) != 0 || !(info.st_mode & S_IRGRP) ||
        !(info.st_mode & S_IWGRP) || InGroup(info.st_gid))
        return QString();
    const struct group *named = getgrgid(info.st_gid);
    if (!named)
        return QString();
    return QStringLiteral("; join the %1 group").arg(QString::fromLocal8Bit(named->gr_name));
}

} // namespace

PortStatus ProbePortStatus(int port)
{
    PortStatus status;
    status.device = DeviceForPort(port);
    if (status.device.isEmpty())
        return status;
    const QByteArray path = status.device.toLocal8Bit();
    struct stat info {};
    // The order matters: the file type and the permissions mean something only once the path
    // exists, and the lock is looked up only for a character device this user may read and write.
    if (::stat(path.constData(), &info) != 0) {
        status.availability = PortAvailability::NoDevice;
    } else if (!S_ISCHR(info.st_mode)) {
        status.availability = PortAvailability::NotSerial;
    } else if (::access(path.constData(), R_OK | W_OK) != 0) {
        status.availability = PortAvailability::NoPermission;
    } else if (DeviceLocked(info)) {
        status.availability = PortAvailability::InUse;
    } else {
        status.availability = PortAvailability::Available;
    }
    return status;
}

const char *AvailabilityText(PortAvailability availability)
{
    // There is no default label, so a compiler can warn when a new enumerator has no word here.
    switch (availability) {
    case PortAvailability::Available: return "available";
    case PortAvailability::NoDevice: return "no device";
    case PortAvailability::NoPermission: return "no permission";
    case PortAvailability::InUse: return "in use";
    case PortAvailability::NotSerial: return "not a serial line";
    }
    return "";
}

QString OpenFailureText(const QString &device, SerialCode code)
{
    if (device.isEmpty())
        return QStringLiteral("no device");
    QString reason;
    switch (code) {
    // A second look at the path tells the two causes apart; it shows the state now, not at the
    // time of the failed open.
    case SerialCodes::NoSuchPort: {
        // The same code stands for a missing path and for one that is no terminal.
        struct stat info {};
        const bool exists = ::stat(device.toLocal8Bit().constData(), &info) == 0;
        reason = exists ? QStringLiteral("not a serial line") : QStringLiteral("no device");
        break;
    }
    case SerialCodes::PermissionDenied: reason = QStringLiteral("permission denied") + PermissionHint(device); break;
    case SerialCodes::PortInUse: reason = QStringLiteral("in use by another program"); break;
    default: reason = QString::fromLatin1(SerialCodeReason(code)); break;
    }
    return device + QStringLiteral(": ") + reason;
}
