#include "serial/PortProbe.h"

#include "serial/NetAddress.h"
#include "serial/NetLineTimeouts.h"
#include "serial/PortLock.h"
#include "serial/PortMap.h"
#include "serial/PortProbeText.h"
#include "serial/SysfsPorts.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString DefaultSerialGroup = QStringLiteral("dialout");

// The group that may open the device: its own group when that group has read and
// write access, else the group serial devices usually belong to.
QString GroupThatMayOpen(const struct stat &info)
{
    constexpr mode_t GroupReadWrite = S_IRGRP | S_IWGRP;
    if (info.st_gid == 0 || (info.st_mode & GroupReadWrite) != GroupReadWrite)
        return DefaultSerialGroup;
    if (const group *entry = ::getgrgid(info.st_gid))
        return QString::fromLocal8Bit(entry->gr_name);
    return DefaultSerialGroup;
}

PortProbe Refused(PortProbe probe, PortState state, const QString &reason)
{
    probe.state = state;
    probe.reason = reason;
    return probe;
}

PortProbe ProbeDevice(PortProbe probe);

PortProbe ProbeServerOf(PortProbe probe)
{
    const NetAddress address = *ParseNetAddress(probe.device.toStdString());
    const bool raw = address.kind == NetLineKind::RawTcp;
    if (const ConnectFailure failure = ProbeServer(address, NetProbeTimeout)) {
        probe.remark = raw ? RawTcpRemark() : QString();
        return Refused(
            probe, PortState::NoServer,
            NoServerReason(QString::fromStdString(address.HostPort()), failure.err, failure.unknownHost));
    }
    probe.remark = QStringLiteral("the server answers");
    if (raw)
        probe.remark += QStringLiteral("; ") + RawTcpRemark();
    probe.state = PortState::Available;
    return probe;
}

}  // namespace

PortProbe ProbePort(int portNumber)
{
    const PortReach reach = ReachPort(portNumber);
    PortProbe probe;
    probe.port = portNumber;
    if (reach.fromFile)
        probe.route = QStringLiteral("the file com%1").arg(portNumber);
    else if (!reach.link.isEmpty())
        probe.route = QStringLiteral("the link com%1").arg(portNumber);
    else if (!reach.device.isEmpty())
        probe.route = QStringLiteral("the machine's %1 serial port").arg(Ordinal(portNumber));

    if (reach.badAddress) {
        probe.device = reach.linkTarget;
        return Refused(probe, PortState::NoDevice, BadAddressReason(portNumber, reach.linkTarget));
    }
    if (reach.network) {
        probe.device = reach.device;
        return ProbeServerOf(probe);
    }
    if (reach.device.isEmpty()) {
        probe.device = reach.linkTarget;
        return Refused(probe, PortState::NoDevice,
                       reach.link.isEmpty() ? BeyondMachinePortsReason(portNumber, reach.machinePorts)
                                            : MissingLinkTargetReason(portNumber, reach.linkTarget));
    }
    probe.device = reach.device;
    return ProbeDevice(probe);
}

PortProbe ProbeDevicePath(const QString &device)
{
    PortProbe probe;
    probe.device = device;
    // A network address asks its server; a path is looked at.
    if (ParseNetAddress(device.toStdString()))
        return ProbeServerOf(probe);
    return ProbeDevice(probe);
}

namespace {

// The device's own checks, once the port map has named it.
PortProbe ProbeDevice(PortProbe probe)
{
    const QByteArray path = QFile::encodeName(probe.device);

    struct stat info = {};
    if (::stat(path.constData(), &info) != 0) {
        const int err = errno;
        switch (SerialCodeFromErrno(err, SerialCode::DeviceFailed)) {
            case SerialCode::NoSuchPort:
                return Refused(probe, PortState::NoDevice, MissingDeviceReason(probe.device));
            case SerialCode::PermissionDenied:
                return Refused(probe, PortState::NoPermission,
                               PermissionReason(probe.device, DefaultSerialGroup));
            // Any other failure of stat is told in the system's own words.
            case SerialCode::Ok:
            case SerialCode::InvalidValue:
            case SerialCode::NotWhileOpen:
            case SerialCode::NotSerialLine:
            case SerialCode::PortAlreadyOpen:
            case SerialCode::PortInUse:
            case SerialCode::PortAlreadyClosed:
            case SerialCode::SettingsRefused:
            case SerialCode::PortNotOpen:
            case SerialCode::ReadFailed:
            case SerialCode::WriteFailed:
            case SerialCode::LineHungUp:
            case SerialCode::WriteTimedOut:
            case SerialCode::NoServer:
            case SerialCode::DeviceFailed: break;
        }
        return Refused(probe, PortState::NoDevice,
                       OtherFailureReason(probe.device, QString::fromLocal8Bit(std::strerror(err))));
    }
    if (!S_ISCHR(info.st_mode))
        return Refused(probe, PortState::NotSerialLine, NotSerialLineReason(probe.device));
    switch (KindOfCharDevice(info.st_rdev)) {
        case CharDeviceKind::NotSerialLine:
            return Refused(probe, PortState::NotSerialLine, NotSerialLineReason(probe.device));
        case CharDeviceKind::EmptySlot:
            return Refused(probe, PortState::NoDevice, EmptySlotReason(probe.device));
        case CharDeviceKind::SerialLine:
        case CharDeviceKind::Unknown: break;
    }
    if (::access(path.constData(), R_OK | W_OK) != 0
        && SerialCodeFromErrno(errno, SerialCode::DeviceFailed) == SerialCode::PermissionDenied)
        return Refused(probe, PortState::NoPermission,
                       PermissionReason(probe.device, GroupThatMayOpen(info)));

    const PortLockHolder holder = ReadPortLock(path.toStdString());
    switch (holder.kind) {
        case PortLockHolder::Kind::OtherProcess:
            probe.holderPid = holder.pid;
            return Refused(probe, PortState::InUse, InUseReason(probe.device, holder.pid));
        case PortLockHolder::Kind::ThisProcess:
            probe.holderPid = holder.pid;
            return Refused(probe, PortState::OpenHere, OpenHereReason(probe.device));
        case PortLockHolder::Kind::Nobody: break;
    }
    probe.state = PortState::Available;
    return probe;
}

// The reason for a failed open: what the probe finds now, else what the code says.
QString FailureReason(const PortProbe &probe, SerialCode code)
{
    if (probe.state != PortState::Available)
        return probe.reason;
    switch (code) {
        case SerialCode::PermissionDenied: return PermissionReason(probe.device, DefaultSerialGroup);
        case SerialCode::PortInUse: return InUseReason(probe.device, 0);
        case SerialCode::NotSerialLine: return NotSerialLineReason(probe.device);
        case SerialCode::NoSuchPort:
        case SerialCode::LineHungUp: return DeviceGoneReason(probe.device);
        // The rest have no words of their own here: the code's reason says it.
        case SerialCode::Ok:
        case SerialCode::InvalidValue:
        case SerialCode::NotWhileOpen:
        case SerialCode::PortAlreadyOpen:
        case SerialCode::PortAlreadyClosed:
        case SerialCode::SettingsRefused:
        case SerialCode::PortNotOpen:
        case SerialCode::ReadFailed:
        case SerialCode::WriteFailed:
        case SerialCode::WriteTimedOut:
        case SerialCode::NoServer:
        case SerialCode::DeviceFailed: break;
    }
    return OtherFailureReason(probe.device, QString::fromLatin1(SerialCodeReason(code)));
}

}  // namespace

QString OpenFailureReason(int portNumber, SerialCode code)
{
    return FailureReason(ProbePort(portNumber), code);
}

QString OpenFailureReasonForDevice(const QString &device, SerialCode code)
{
    return FailureReason(ProbeDevicePath(device), code);
}

bool PortDeviceIsThere(int portNumber)
{
    const PortReach reach = ReachPort(portNumber);
    if (reach.network)
        return !ProbeServer(*ParseNetAddress(reach.device.toStdString()), NetProbeTimeout);
    return !reach.device.isEmpty() && ::access(QFile::encodeName(reach.device).constData(), F_OK) == 0;
}
