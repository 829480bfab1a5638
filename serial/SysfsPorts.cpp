#include "serial/SysfsPorts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <sys/sysmacros.h>

namespace {

// Pseudo-terminal slaves have no sysfs entry; the kernel gives them these majors.
constexpr unsigned PtySlaveFirstMajor = 136;
constexpr unsigned PtySlaveLastMajor = 143;
// serial-core's `type` for a slot with no UART found behind it.
constexpr int EmptySlotType = 0;

QString UnderRoot(const QString &path)
{
    return SystemRoot() + path;
}

// The text of a small sysfs attribute or proc file. Reading an attribute never opens
// the device it describes.
QByteArray ReadSmallFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.read(64 * 1024);
}

// The `type` attribute of a serial-core port; -1 for ttys of other drivers.
int SerialCoreType(const QString &ttyFolder)
{
    const QByteArray text = ReadSmallFile(ttyFolder + QStringLiteral("/type")).trimmed();
    bool ok = false;
    const int type = text.toInt(&ok);
    return ok ? type : -1;
}

}  // namespace

QString SystemRoot()
{
    QString root = qEnvironmentVariable("VANTRELO_SYSTEM_ROOT");
    while (root.endsWith(QLatin1Char('/')))
        root.chop(1);
    return root;
}

QStringList ConsoleTtys()
{
    QStringList names;
    const QString active
        = QString::fromLocal8Bit(ReadSmallFile(UnderRoot(QStringLiteral("/sys/class/tty/console/active"))));
    names += active.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    // Each line of /proc/consoles starts with the tty's name.
    const QString consoles
        = QString::fromLocal8Bit(ReadSmallFile(UnderRoot(QStringLiteral("/proc/consoles"))));
    for (const QString &line : consoles.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QString name = line.section(QLatin1Char(' '), 0, 0, QString::SectionSkipEmpty);
        if (!name.isEmpty())
            names += name;
    }
    names.removeDuplicates();
    return names;
}

QStringList SysfsSerialPorts()
{
    const QString classFolder = UnderRoot(QStringLiteral("/sys/class/tty"));
    const QStringList consoles = ConsoleTtys();
    QStringList ports;
    const QStringList names
        = QDir(classFolder).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System, QDir::Name);
    for (const QString &name : names) {
        const QString folder = classFolder + QLatin1Char('/') + name;
        // Virtual terminals, the console and ptmx have no device behind them.
        if (!QFileInfo::exists(folder + QStringLiteral("/device")))
            continue;
        if (SerialCoreType(folder) == EmptySlotType || consoles.contains(name))
            continue;
        // sysfs writes a '/' in a device name as '!'.
        QString node = name;
        node.replace(QLatin1Char('!'), QLatin1Char('/'));
        ports += UnderRoot(QStringLiteral("/dev/")) + node;
    }
    return ports;
}

CharDeviceKind KindOfCharDevice(dev_t device)
{
    const unsigned major = ::major(device);
    const QString entry = UnderRoot(QStringLiteral("/sys/dev/char/%1:%2").arg(major).arg(::minor(device)));
    if (!QFileInfo::exists(entry)) {
        if (major >= PtySlaveFirstMajor && major <= PtySlaveLastMajor)
            return CharDeviceKind::SerialLine;
        return CharDeviceKind::Unknown;
    }
    const QFileInfo subsystem(entry + QStringLiteral("/subsystem"));
    if (QFileInfo(subsystem.symLinkTarget()).fileName() != QLatin1String("tty"))
        return CharDeviceKind::NotSerialLine;
    if (!QFileInfo::exists(entry + QStringLiteral("/device")))
        return CharDeviceKind::NotSerialLine;
    if (SerialCoreType(entry) == EmptySlotType)
        return CharDeviceKind::EmptySlot;
    return CharDeviceKind::SerialLine;
}
