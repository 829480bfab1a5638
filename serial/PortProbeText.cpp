#include "serial/PortProbeText.h"

#include <cerrno>
#include <cstring>

QString Ordinal(int n)
{
    const int lastTwo = n % 100;
    const char *suffix = "th";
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
    return QStringLiteral("no device: the link com%1 points to %2, which does not exist")
        .arg(port)
        .arg(target);
}

QString BeyondMachinePortsReason(int port, int machinePorts)
{
    if (port <= 0)
        return QStringLiteral("no device: %1 is not a port number").arg(port);
    if (machinePorts <= 0)
        return QStringLiteral("no device: the machine has no serial port for Comm%1").arg(port);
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

QString DeviceGoneReason(const QString &device)
{
    return QStringLiteral("no device: nothing answers behind %1").arg(device);
}

QString PermissionReason(const QString &device, const QString &group)
{
    return QStringLiteral("%1: permission denied; join the %2 group and log in again").arg(device, group);
}

QString InUseReason(const QString &device, qint64 pid)
{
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

QString BadAddressReason(int port, const QString &text)
{
    return QStringLiteral(
               "no device: com%1 holds \"%2\", which is not an address such as rfc2217://HOST:PORT "
               "or tcp://HOST:PORT")
        .arg(port)
        .arg(text);
}

QString NoServerReason(const QString &hostPort, int err, bool unknownHost)
{
    QString what;
    if (unknownHost) {
        what = QStringLiteral("no such host");
    } else {
        switch (err) {
            case ECONNREFUSED: what = QStringLiteral("connection refused"); break;
            case ETIMEDOUT: what = QStringLiteral("no answer"); break;
            case EHOSTUNREACH:
            case EHOSTDOWN: what = QStringLiteral("host unreachable"); break;
            case ENETUNREACH:
            case ENETDOWN: what = QStringLiteral("network unreachable"); break;
            default: what = QString::fromLocal8Bit(std::strerror(err)).toLower(); break;
        }
    }
    return hostPort + QStringLiteral(": ") + what;
}

QString RawTcpRemark()
{
    return QStringLiteral("raw TCP: the line settings are taken as the operator's word and change nothing on "
                          "the wire");
}
