/*
 * Turns a port number into a device path or network address without opening anything. A comN entry
 * in the link folder decides first: its text is tried as an address, then the entry is followed as
 * a path. Only when there is no entry does the number count into the machine's sorted ports.
 * Nothing is kept here between calls, so two calls can differ when a link or an adapter changes in
 * between.
 */
#include "serial/PortMap.h"

#include "serial/NetAddress.h"
#include "serial/PortOrder.h"
#include "serial/SysfsPorts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <climits>
#include <unistd.h>

namespace {

bool IsUsbAdapter(const QString &devicePath)
{
    const QString name = QFileInfo(devicePath).fileName();
    return name.startsWith(QLatin1String("ttyUSB")) || name.startsWith(QLatin1String("ttyACM"));
}

// Value of the digit run starting at `at`, as its digits without leading zeros.
QStringView DigitRun(const QString &text, qsizetype &at)
{
    // Stops before the last digit of the run, so "007" gives "7" and "000" still gives "0".
    while (at < text.size() - 1 && text[at] == QLatin1Char('0') && text[at + 1].isDigit())
        ++at;
    const qsizetype start = at;
    while (at < text.size() && text[at].isDigit())
        ++at;
    return QStringView(text).mid(start, at - start);
}

// The text a link holds, as written (QFileInfo would make it an absolute path).
QString RawLinkText(const QString &link)
{
    char target[PATH_MAX];
    // readlink writes no closing zero, so only the first n bytes count; a failure (-1) gives an
    // empty text.
    const ssize_t n = ::readlink(QFile::encodeName(link).constData(), target, sizeof target - 1);
    return n > 0 ? QFile::decodeName(QByteArray(target, n)) : QString();
}

// The first line of a small text file, without surrounding blanks.
QString FirstLineOfFile(const QString &path)
{
    constexpr qint64 MostRead = 4096;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    const QByteArray head = file.read(MostRead);
    // Without a newline in the bytes read, all of them count as the line; trimming also drops the
    // "\r" of a CRLF file.
    return QString::fromUtf8(head.left(head.indexOf('\n') < 0 ? head.size() : head.indexOf('\n'))).trimmed();
}

// Fills in the network line that `text` names; false when the text is no address.
bool ReachAddress(const QString &text, PortReach &reach)
{
    const std::string bytes = text.toStdString();
    // False leaves `reach` untouched, so the caller goes on to treat the entry as a path. True
    // only means the text decided: a malformed address returns true as well, with no device.
    if (!LooksLikeNetAddress(bytes))
        return false;
    reach.linkTarget = text;
    if (ParseNetAddress(bytes)) {
        reach.network = true;
        reach.device = text;
    } else {
        reach.badAddress = true;
    }
    return true;
}

}  // namespace

bool NaturallyBefore(const QString &a, const QString &b)
{
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size()) {
        if (a[i].isDigit() && b[j].isDigit()) {
            const QStringView x = DigitRun(a, i);
            const QStringView y = DigitRun(b, j);
            // With leading zeros gone the longer run is the larger number: ttyS2 comes before
            // ttyS10 because 1 < 2 digits. Nothing is converted, so a long run cannot overflow.
            if (x.size() != y.size())
                return x.size() < y.size();
            if (const int c = x.compare(y))
                return c < 0;
            continue;
        }
        if (a[i] != b[j])
            return a[i] < b[j];
        ++i;
        ++j;
    }
    // One text has run out: "ttyS" goes before "ttyS1". Equal texts give false, as a sort's
    // comparison must.
    return a.size() - i < b.size() - j;
}

QStringList OrderSerialPorts(QStringList devicePaths)
{
    std::stable_sort(devicePaths.begin(), devicePaths.end(), [](const QString &a, const QString &b) {
        const bool usbA = IsUsbAdapter(a);
        const bool usbB = IsUsbAdapter(b);
        if (usbA != usbB)
            return usbA;
        return NaturallyBefore(a, b);
    });
    return devicePaths;
}

QString PortLinkFolder()
{
    // Read at every call: the environment may change while the program runs.
    const QString configured = qEnvironmentVariable("XDG_CONFIG_HOME");
    const QString config = !configured.isEmpty() && QDir::isAbsolutePath(configured)
                               ? configured
                               : QDir::homePath() + QStringLiteral("/.config");
    return config + QStringLiteral("/vantrelo/ports");
}

QStringList MachineSerialPorts()
{
    return OrderSerialPorts(SysfsSerialPorts());
}

PortReach ReachPort(int port)
{
    PortReach reach;
    reach.port = port;
    if (port <= 0)
        return reach;
    const QFileInfo link(PortLinkFolder() + QStringLiteral("/com%1").arg(port));
    // Asked before exists(), which follows the link and is false for a missing target; such a link
    // would otherwise fall through to the machine's ports.
    if (link.isSymLink()) {
        // A link that exists decides, even when what it points to is missing.
        reach.link = link.filePath();
        if (ReachAddress(RawLinkText(reach.link), reach))
            return reach;
        reach.linkTarget = link.symLinkTarget();
        if (QFileInfo::exists(reach.linkTarget))
            reach.device = reach.linkTarget;
        return reach;
    }
    if (link.exists()) {
        reach.link = link.filePath();
        if (link.isFile()) {
            reach.fromFile = true;
            if (ReachAddress(FirstLineOfFile(reach.link), reach))
                return reach;
        }
        // An entry that holds no address is itself taken as the device.
        reach.linkTarget = reach.link;
        reach.device = reach.link;
        return reach;
    }
    const QStringList machine = MachineSerialPorts();
    reach.machinePorts = int(machine.size());
    // Port 1 is index 0; value() gives an empty string past the end, so port 5 of 2 reaches no
    // device.
    reach.device = machine.value(port - 1);
    return reach;
}

QString DeviceForPort(int port)
{
    return ReachPort(port).device;
}
