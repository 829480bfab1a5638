/*
 * Words the reasons and remarks that a probe or a failed open reports. The facts come in as
 * arguments and no state is kept; no device or server is touched here. The texts are fragments
 * without a closing full stop, because they are placed inside a longer message such as "Could not
 * open Comm1 (reason)". Paths, names and file contents come from outside and may hold a percent
 * sign, so the order in which arg() fills the places matters.
 */
#include "serial/PortProbeText.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

QString Ordinal(int n)
{
    const int lastTwo = n % 100;
    const char *suffix = "th";
    // 11, 12 and 13 take "th" whatever their last digit: 111 % 100 is 11, giving "111th", while 21
    // gives "21st" and 102 gives "102nd".
    if (lastTwo < 11 || lastTwo > 13) {
        switch (n % 10) {
            case 1: suffix = "st"; break;
            case 2: suffix = "nd"; break;
            case 3: suffix = "rd"; break;
            default: break;
        }
    }
    return QString::number(n) + QLatin1String(suffix);
}

QString MissingLinkTargetReason(int port, const QString &target)
{
    // The target is filled in last, so a "%1" inside the path is left as it is and not taken for a
    // place to fill.
    return QStringLiteral("no device: the link com%1 points to %2, which does not exist")
        .arg(port)
        .arg(target);
}

QString BeyondMachinePortsReason(int port, int machinePorts)
{
    // Comes first so that 0 or a negative number is never worded as a port the machine lacks.
    if (port <= 0)
        return QStringLiteral("no device: %1 is not a port number").arg(port);
    if (machinePorts <= 0)
        return QStringLiteral("no device: the machine has no serial port for Comm%1").arg(port);
    // With 2 ports and Comm5 this reads "the machine has only 2 serial ports and Comm5 would be
    // the 5th".
    return QStringLiteral("no device: the machine has only %1 serial port%2 and Comm%3 would be the %4")
        .arg(machinePorts)
        .arg(machinePorts == 1 ? QString() : QStringLiteral("s"))
        .arg(port)
        .arg(Ordinal(port));
}

QString MissingDeviceReason(const QString &device)
{
    return QStringLiteral("no device: %1 does not exist").arg(device);
}

QString EmptySlotReason(const QString &device)
{
    return QStringLiteral("no device: %1 has no UART behind it").arg(device);
}

// For an open that failed although the node is still there; MissingDeviceReason is for a node that
// stat does not find.
QString DeviceGoneReason(const QString &device)
{
    return QStringLiteral("no device: nothing answers behind %1").arg(device);
}

QString PermissionReason(const QString &device, const QString &group)
{
    // Both texts go in with one arg() call, so neither is searched for places. Logging in again is
    // needed because running processes keep the groups they started with.
    return QStringLiteral("%1: permission denied; join the %2 group and log in again").arg(device, group);
}

QString OwnerModeReason(const QString &device, const QString &owner, const QString &group, unsigned mode)
{
    constexpr unsigned OwnerReadWrite = S_IRUSR | S_IWUSR;
    constexpr unsigned GroupReadWrite = S_IRGRP | S_IWGRP;
    // Both bits are needed: an owner who may only read counts as one who cannot open the line.
    const bool ownerMay = (mode & OwnerReadWrite) == OwnerReadWrite;
    const bool groupMay = (mode & GroupReadWrite) == GroupReadWrite;
    // Root opens whatever the mode says.
    QString who = QStringLiteral("root");
    // Mode 0660 names the owner and the group, 0600 the owner alone, and 0444 only root, since
    // nobody there has both bits.
    if (groupMay)
        who = QStringLiteral("%1 and the %2 group").arg(ownerMay ? owner : who, group);
    else if (ownerMay)
        who = owner;
    // The mask drops the file type bits, and the number is padded to four octal digits: a
    // character device's 020660 is shown as 0660.
    return QStringLiteral("%1: permission denied; owned by %2 with mode %3: only %4 can open it")
        .arg(device, owner)
        .arg(mode & 07777, 4, 8, QLatin1Char('0'))
        .arg(who);
}

QString PlainPermissionReason(const QString &device)
{
    return QStringLiteral("%1: permission denied").arg(device);
}

QString InUseReason(const QString &device, qint64 pid, const QString &holder)
{
    // A holder's name is used only together with its PID. A PID of 0 means the holder is not
    // known, and the name is then ignored.
    if (pid > 0 && !holder.isEmpty())
        return QStringLiteral("%1 is in use by %2 (process %3)").arg(device, holder).arg(pid);
    if (pid > 0)
        return QStringLiteral("%1 is in use by another program (process %2)").arg(device).arg(pid);
    return QStringLiteral("%1 is in use by another program").arg(device);
}

QString OpenHereReason(const QString &device)
{
    return QStringLiteral("%1 is already open in this program").arg(device);
}

QString NotSerialLineReason(const QString &device)
{
    return QStringLiteral("%1 is not a serial line").arg(device);
}

QString OtherFailureReason(const QString &device, const QString &what)
{
    return QStringLiteral("%1: %2").arg(device, what);
}

namespace {

// What a text meant as an address is, after "is" or "which is".
QString AddressFaultPhrase(const QString &text)
{
    const std::string bytes = text.toStdString();
    switch (CheckNetAddress(bytes)) {
        case AddressFault::UnknownForm:
            return QStringLiteral("an address form this console does not know; it knows "
                                  "rfc2217://HOST:PORT and tcp://HOST:PORT");
        case AddressFault::NoPortNumber:
            return QStringLiteral("an address without a port number; write it as %1://HOST:PORT")
                .arg(text.left(text.indexOf(QStringLiteral("://"))));
        case AddressFault::None:
        case AddressFault::NotAnAddress:
        case AddressFault::Malformed: break;
    }
    // BadAddressReason recognises this case by the leading "not ", so this phrase must keep that
    // start and the other two must not take it.
    return QStringLiteral("not an address such as rfc2217://HOST:PORT or tcp://HOST:PORT");
}

QString Seconds(std::chrono::milliseconds span)
{
    // Whole seconds show no decimals: 2000 ms gives "2 s" and 1500 ms gives "1.5 s".
    return QStringLiteral("%1 s").arg(double(span.count()) / 1000.0);
}

}  // namespace

QString BadAddressReason(int port, const QString &text)
{
    const QString phrase = AddressFaultPhrase(text);
    // The form of a text that is no address at all is kept as it always read.
    const QString start
        = phrase.startsWith(QLatin1String("not ")) ? QStringLiteral("no device: ") : QString();
    // The start and the number go in first and the file's own text last, together with the phrase,
    // so percent signs in that text stay as written.
    return QStringLiteral("%1com%2 holds \"%3\", which is %4").arg(start).arg(port).arg(text, phrase);
}

// For an address given directly: there is no comN entry to name, so the text itself opens the
// sentence.
QString BadAddressReason(const QString &text)
{
    return QStringLiteral("\"%1\" is %2").arg(text, AddressFaultPhrase(text));
}

QString NoServerReason(const NetAddress &address, const ConnectFailure &failure,
                       std::chrono::milliseconds timeout)
{
    const QString hostPort = QString::fromStdString(address.HostPort());
    const QString host = QString::fromStdString(address.host);
    QString what;
    // The name is judged first, because without an address there was nothing to connect to; `err`
    // is looked at only when the name gave no trouble.
    switch (failure.name) {
        case NameFailure::NotFound:
            what = QStringLiteral("the name %1 could not be resolved").arg(host);
            break;
        case NameFailure::TimedOut:
            what = QStringLiteral("the name %1 was not resolved within %2").arg(host, Seconds(timeout));
            break;
        case NameFailure::LookupFailed:
            what = QStringLiteral("the name %1 could not be looked up").arg(host);
            break;
        case NameFailure::None:
            switch (failure.err) {
                case ECONNREFUSED: what = QStringLiteral("connection refused"); break;
                // The span is quoted from the caller's argument, so it must be the timeout the
                // attempt really ran with.
                case ETIMEDOUT: what = QStringLiteral("no answer within %1").arg(Seconds(timeout)); break;
                case EHOSTUNREACH:
                case EHOSTDOWN: what = QStringLiteral("no route to host"); break;
                case ENETUNREACH:
                case ENETDOWN: what = QStringLiteral("network unreachable"); break;
                // The system's words usually start with a capital; they are lowered because they
                // follow "host:port: " in mid-sentence.
                default: what = QString::fromLocal8Bit(std::strerror(failure.err)).toLower(); break;
            }
            break;
    }
    return hostPort + QStringLiteral(": ") + what;
}

QString NoComPortOptionReason(const NetAddress &address)
{
    return QStringLiteral("%1 is a telnet server without the COM port option (RFC 2217), so the line "
                          "cannot be set up there")
        .arg(QString::fromStdString(address.HostPort()));
}

QString NoTelnetAnswerReason(const NetAddress &address, std::chrono::milliseconds timeout)
{
    const QString hostPort = QString::fromStdString(address.HostPort());
    // %1 stands twice and one argument fills both, so the raw TCP address suggested has the same
    // host and port as the server that stayed silent.
    return QStringLiteral("%1 accepted the connection but gave no telnet answer within %2; a raw TCP "
                          "server is named tcp://%1")
        .arg(hostPort, Seconds(timeout));
}

// ProbeServerOf uses it alone when the server fails and after "the server answers; " when it does
// not, so the wording has to read well in both places.
QString RawTcpRemark()
{
    return QStringLiteral("raw TCP: the line settings are taken as the operator's word and change nothing on "
                          "the wire");
}
