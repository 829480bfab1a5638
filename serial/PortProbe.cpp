/*
 * Finds out whether a port could be opened at this moment and words the reason when it could not.
 * A probe by number or by path ends in one of two checks: a network address has its server asked,
 * a path goes through stat, device kind, access and lock file, where the first refusal ends the
 * probe. After a failed open, a local device is probed again, while a network line is explained
 * from the failure its open recorded. An answer can be out of date as soon as it is given, so an
 * open still has to handle its own failure.
 */
#include "serial/PortProbe.h"

#include "serial/NetAddress.h"
#include "serial/NetLineTimeouts.h"
#include "serial/PortLock.h"
#include "serial/PortMap.h"
#include "serial/PortProbeText.h"
#include "serial/SysfsPorts.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Whether this process counts `gid` among its groups.
bool InGroup(gid_t gid)
{
    // Checked on its own because getgroups need not list the effective group.
    if (::getegid() == gid)
        return true;
    // The first call, with size 0, only asks for the count; the second fills the list and the
    // resize cuts it to what was really written. An error (-1) counts as 0 groups, so the answer
    // is then false.
    std::vector<gid_t> groups(size_t(std::max(::getgroups(0, nullptr), 0)));
    groups.resize(size_t(std::max(::getgroups(int(groups.size()), groups.data()), 0)));
    return std::find(groups.begin(), groups.end(), gid) != groups.end();
}

QString GroupName(gid_t gid)
{
    // The entry lies in storage that a later look-up may overwrite, so the name is copied at once.
    // A group without an entry is shown by its number.
    if (const group *entry = ::getgrgid(gid))
        return QString::fromLocal8Bit(entry->gr_name);
    return QString::number(gid);
}

QString UserName(uid_t uid)
{
    if (const passwd *entry = ::getpwuid(uid))
        return QString::fromLocal8Bit(entry->pw_name);
    return QString::number(uid);
}

// Why this account may not open the device, from its owner, group and mode. The
// group is named as the way in only when it may read and write and this account
// could join it: one it is not in, other than root's own.
QString AccessReason(const QString &device, const struct stat &info)
{
    constexpr mode_t GroupReadWrite = S_IRGRP | S_IWGRP;
    const bool groupMay = (info.st_mode & GroupReadWrite) == GroupReadWrite;
    const QString byMode
        = OwnerModeReason(device, UserName(info.st_uid), GroupName(info.st_gid), unsigned(info.st_mode));
    // For its owner only the owner's bits count, whatever the group may.
    if (info.st_uid == ::geteuid())
        return byMode;
    // For a node of mode 0660 owned by root and group dialout, an account outside dialout is told
    // to join it.
    if (groupMay && info.st_gid != 0 && !InGroup(info.st_gid))
        return PermissionReason(device, GroupName(info.st_gid));
    if (groupMay && InGroup(info.st_gid))
        return PlainPermissionReason(device);  // denied by something beyond the mode
    // Left over are a group without both read and write, as in mode 0600, and root's own group
    // when this account is not in it. Joining a group is no advice there, so owner and mode are
    // told instead.
    return byMode;
}

// Works on a copy of the probe, so the port, route, device and remark filled in before the refusal
// stay in the answer.
PortProbe Refused(PortProbe probe, PortState state, const QString &reason)
{
    probe.state = state;
    probe.reason = reason;
    return probe;
}

// Declared ahead because ProbePort and ProbeDevicePath call it before its definition further down.
PortProbe ProbeDevice(PortProbe probe);

PortProbe ProbeServerOf(PortProbe probe)
{
    // The result is used unchecked, so `probe.device` must already have parsed as an address:
    // ReachAddress sets `network` only after that, and ProbeDevicePath tests it itself.
    const NetAddress address = *ParseNetAddress(probe.device.toStdString());
    const bool raw = address.kind == NetLineKind::RawTcp;
    const ConnectFailure failure = ProbeServer(address, NetLookTimeout);
    // Tested before the general failure, so that a line held by this program is told as open here
    // and not as a server that does not answer.
    if (failure.lineHeld)
        return Refused(probe, PortState::OpenHere, OpenHereReason(probe.device));
    if (failure) {
        probe.remark = raw ? RawTcpRemark() : QString();
        return Refused(probe, PortState::NoServer, NoServerReason(address, failure, NetLookTimeout));
    }
    probe.remark = QStringLiteral("the server answers");
    if (raw)
        probe.remark += QStringLiteral("; ") + RawTcpRemark();
    probe.state = PortState::Available;
    return probe;
}

// Why an open of a network line failed, from what the open itself found: the server
// is not asked again.
QString NetFailureReason(const QString &text, SerialCode code)
{
    const std::optional<NetAddress> address = ParseNetAddress(text.toStdString());
    // Reached with a malformed address from OpenFailureReasonForDevice, which only tests that the
    // text looks like one.
    if (!address)
        return BadAddressReason(text);
    const NetOpenFailure failure = NetOpenFailureOf(*address);
    switch (failure.fault) {
        // The reason may quote the timeout, so the one passed here belongs to connecting for an
        // open, not the NetLookTimeout a probe uses.
        case NetOpenFault::Connect: return NoServerReason(*address, failure.connect, NetConnectTimeout);
        case NetOpenFault::NoComPortOption: return NoComPortOptionReason(*address);
        case NetOpenFault::NoTelnetAnswer: return NoTelnetAnswerReason(*address, NetAnswerTimeout);
        // No process number is known for a line the server refused, and 0 leaves it out of the
        // text.
        case NetOpenFault::TurnedAway: return InUseReason(text, 0);
        // The open recorded no network fault, so the code it returned has to explain the failure.
        case NetOpenFault::None: break;
    }
    if (code == SerialCode::PortAlreadyOpen)
        return OpenHereReason(text);
    return OtherFailureReason(text, QString::fromLatin1(SerialCodeReason(code)));
}

}  // namespace

namespace {

// The port, and the way the port map reached its device.
PortProbe RouteOf(const PortReach &reach)
{
    PortProbe probe;
    probe.port = reach.port;
    // Tested before `link`, which ReachPort fills for a text file too. When neither an entry nor a
    // machine port was found, the route stays empty.
    if (reach.fromFile)
        probe.route = QStringLiteral("the file com%1").arg(reach.port);
    else if (!reach.link.isEmpty())
        probe.route = QStringLiteral("the link com%1").arg(reach.port);
    else if (!reach.device.isEmpty())
        probe.route = QStringLiteral("the machine's %1 serial port").arg(Ordinal(reach.port));
    return probe;
}

}  // namespace

PortProbe DescribeOpenPort(int portNumber)
{
    const PortReach reach = ReachPort(portNumber);
    PortProbe probe = RouteOf(reach);
    probe.port = portNumber;
    probe.device = reach.device;
    probe.state = PortState::OpenHere;
    probe.reason = OpenHereReason(reach.device);
    return probe;
}

PortProbe ProbePort(int portNumber)
{
    const PortReach reach = ReachPort(portNumber);
    PortProbe probe = RouteOf(reach);
    probe.port = portNumber;

    // A bad address leaves `device` empty, so it has to be caught before the test for an empty
    // device, which would call it a link with a missing target.
    if (reach.badAddress) {
        probe.device = reach.linkTarget;
        // Said as what is wrong with it: a form not known, a port number missing.
        return Refused(probe, PortState::NoDevice, BadAddressReason(portNumber, reach.linkTarget));
    }
    // Must come before ProbeDevice, which would take the address for a file path.
    if (reach.network) {
        probe.device = reach.device;
        return ProbeServerOf(probe);
    }
    if (reach.device.isEmpty()) {
        // The missing target is kept as the device so that the caller can show it. Without a link
        // it is empty, and the reason then speaks of how many ports the machine has.
        probe.device = reach.linkTarget;
        return Refused(probe, PortState::NoDevice,
                       reach.link.isEmpty() ? BeyondMachinePortsReason(portNumber, reach.machinePorts)
                                            : MissingLinkTargetReason(portNumber, reach.linkTarget));
    }
    probe.device = reach.device;
    return ProbeDevice(probe);
}

// The port map is not asked, so `port` stays 0 and `route` empty.
PortProbe ProbeDevicePath(const QString &device)
{
    PortProbe probe;
    probe.device = device;
    // A network address asks its server; a path is looked at.
    const std::string text = device.toStdString();
    if (ParseNetAddress(text))
        return ProbeServerOf(probe);
    if (LooksLikeNetAddress(text))
        return Refused(probe, PortState::NoDevice, BadAddressReason(device));
    return ProbeDevice(probe);
}

namespace {

// The device's own checks, once the port map has named it.
PortProbe ProbeDevice(PortProbe probe)
{
    const QByteArray path = QFile::encodeName(probe.device);

    struct stat info = {};
    if (::stat(path.constData(), &info) != 0) {
        // Saved at once, since later calls may change errno and the text for it is made only after
        // the switch.
        const int err = errno;
        switch (SerialCodeFromErrno(err, SerialCode::DeviceFailed)) {
            case SerialCode::NoSuchPort:
                return Refused(probe, PortState::NoDevice, MissingDeviceReason(probe.device));
            case SerialCode::PermissionDenied:
                // Without stat's answer there is no owner, group or mode to explain, so
                // AccessReason cannot be used.
                return Refused(probe, PortState::NoPermission, PlainPermissionReason(probe.device));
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
            case SerialCode::ServerMalformed:
            case SerialCode::DeviceFailed:
            case SerialCode::NoModemLines:
            case SerialCode::NotConfirmed: break;
        }
        return Refused(probe, PortState::NoDevice,
                       OtherFailureReason(probe.device, QString::fromLocal8Bit(std::strerror(err))));
    }
    // stat follows links, so this judges the final target: a regular file or a folder stops here.
    if (!S_ISCHR(info.st_mode))
        return Refused(probe, PortState::NotSerialLine, NotSerialLineReason(probe.device));
    switch (KindOfCharDevice(info.st_rdev)) {
        case CharDeviceKind::NotSerialLine:
            return Refused(probe, PortState::NotSerialLine, NotSerialLineReason(probe.device));
        case CharDeviceKind::EmptySlot:
            return Refused(probe, PortState::NoDevice, EmptySlotReason(probe.device));
        case CharDeviceKind::SerialLine:
        // An unknown kind is not refused: the access and lock checks still run, and the probe may
        // end as Available.
        case CharDeviceKind::Unknown: break;
    }
    // Only a denied permission refuses the port here; any other failure of access goes on to the
    // lock check. errno is read straight after the call, before anything else can change it.
    if (::access(path.constData(), R_OK | W_OK) != 0
        && SerialCodeFromErrno(errno, SerialCode::DeviceFailed) == SerialCode::PermissionDenied)
        return Refused(probe, PortState::NoPermission, AccessReason(probe.device, info));

    // Read last, so a device that is missing or denied is reported as that even when a lock file
    // for it exists.
    const PortLockHolder holder = ReadPortLock(path.toStdString());
    switch (holder.kind) {
        case PortLockHolder::Kind::OtherProcess:
            // The PID is 0 when the lock names no readable process; InUseReason then leaves the
            // number out.
            probe.holderPid = holder.pid;
            return Refused(probe, PortState::InUse,
                           InUseReason(probe.device, holder.pid,
                                       QString::fromLocal8Bit(LockHolderName(holder.pid).c_str())));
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
    // What the probe finds now wins over the code. The code speaks only when the device looks
    // available, for example when an open gave PortInUse but no lock file names a holder.
    if (probe.state != PortState::Available)
        return probe.reason;
    switch (code) {
        case SerialCode::PermissionDenied: return PlainPermissionReason(probe.device);
        case SerialCode::PortInUse: return InUseReason(probe.device, 0);
        case SerialCode::NotSerialLine: return NotSerialLineReason(probe.device);
        case SerialCode::NoSuchPort:
        // The probe still found the node, so the text says that nothing answers behind it rather
        // than that it does not exist.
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
        case SerialCode::ServerMalformed:
        case SerialCode::DeviceFailed:
        case SerialCode::NoModemLines:
        case SerialCode::NotConfirmed: break;
    }
    return OtherFailureReason(probe.device, QString::fromLatin1(SerialCodeReason(code)));
}

}  // namespace

QString OpenFailureReason(int portNumber, SerialCode code)
{
    const PortReach reach = ReachPort(portNumber);
    // A bad address in comN does not set `network`, so it goes through ProbePort, whose reason
    // names the comN entry.
    if (reach.network)
        return NetFailureReason(reach.device, code);
    return FailureReason(ProbePort(portNumber), code);
}

QString OpenFailureReasonForDevice(const QString &device, SerialCode code)
{
    // Tests the look of the text, not whether it parses, so a malformed address is explained as an
    // address and not as a missing file.
    if (LooksLikeNetAddress(device.toStdString()))
        return NetFailureReason(device, code);
    return FailureReason(ProbeDevicePath(device), code);
}

bool PortDeviceIsThere(int portNumber)
{
    const PortReach reach = ReachPort(portNumber);
    // ProbeServer returns a failure, so its negation means that the server answered.
    if (reach.network)
        return !ProbeServer(*ParseNetAddress(reach.device.toStdString()), NetProbeTimeout);
    // F_OK asks only for existence: a device that is denied or in use still counts as there.
    return !reach.device.isEmpty() && ::access(QFile::encodeName(reach.device).constData(), F_OK) == 0;
}
