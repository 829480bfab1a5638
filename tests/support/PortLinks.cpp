/*
 * Builds throwaway folder trees that stand in for the system's device folders and the user's
 * configuration, and points environment variables at them through ScopedEnv. FakeMachine writes
 * the sysfs, proc and dev entries, and PortLinks adds the comN links beside a machine of its own.
 * The variables belong to the whole process, so nested objects must end in reverse order to
 * restore the right values. The builders report failure by returning false and leave what was
 * already made.
 */
#include "tests/support/PortLinks.h"

#include <QDir>
#include <QFile>

namespace {

bool WriteFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

}  // namespace

// The old value is read before the new one is written. Whether it existed is kept apart, because
// an empty variable and an unset one both read as empty. The name is kept as a pointer, so it must
// outlive the object, as a literal does.
ScopedEnv::ScopedEnv(const char *name, const QString &value)
    : m_name(name),
      m_previous(qgetenv(name)),
      m_hadPrevious(qEnvironmentVariableIsSet(name))
{
    qputenv(name, value.toLocal8Bit());
}

ScopedEnv::~ScopedEnv()
{
    if (m_hadPrevious)
        qputenv(m_name, m_previous);
    else
        qunsetenv(m_name);
}

// The temporary folder is declared before the two variables, so it exists when they take its path
// and is removed only after they are restored.
FakeMachine::FakeMachine()
    : m_systemRoot("VANTRELO_SYSTEM_ROOT", m_dir.path()),
      m_lockFolder("VANTRELO_LOCK_DIR", m_dir.path() + QStringLiteral("/run/lock"))
{
    QDir folder(Root());
    folder.mkpath(QStringLiteral("sys/class/tty"));
    folder.mkpath(QStringLiteral("sys/dev/char"));
    folder.mkpath(QStringLiteral("proc"));
    folder.mkpath(QStringLiteral("dev"));
    folder.mkpath(QStringLiteral("run/lock"));
    SetConsoles(QString(), QByteArray());
}

bool FakeMachine::AddTty(const QString &name, bool withDevice, int serialCoreType)
{
    const QString folder = Root() + QStringLiteral("/sys/class/tty/") + name;
    if (!QDir().mkpath(folder))
        return false;
    if (withDevice && !QDir().mkpath(folder + QStringLiteral("/device")))
        return false;
    // A negative type writes no `type` file, so the tty does not look like a serial-core port; 4
    // writes "4" and a newline.
    return serialCoreType < 0
           || WriteFile(folder + QStringLiteral("/type"), QByteArray::number(serialCoreType) + '\n');
}

bool FakeMachine::AddUsbTty(const QString &name, const QString &usbPort, const QString &serial, int interface)
{
    const QString usb = Root() + QStringLiteral("/sys/devices/pci0000:00/0000:00:14.0/usb1/") + usbPort;
    const QString usbInterface = usb + QStringLiteral("/%1:1.%2").arg(usbPort).arg(interface);
    const bool isInterface = name.startsWith(QLatin1String("ttyACM"));
    // With port "1-2" and interface 0, ttyUSB0 gets the folder 1-2/1-2:1.0/ttyUSB0, while ttyACM0
    // gets 1-2/1-2:1.0 itself.
    const QString device = isInterface ? usbInterface : usbInterface + QLatin1Char('/') + name;
    const QString tty = Root() + QStringLiteral("/sys/class/tty/") + name;
    if (!QDir().mkpath(device) || !QDir().mkpath(tty))
        return false;
    // The interface number is padded to two digits: 0 is written as "00".
    bool written = WriteFile(usb + QStringLiteral("/idVendor"), "0403\n")
                   && WriteFile(usb + QStringLiteral("/idProduct"), "6001\n")
                   && WriteFile(usb + QStringLiteral("/manufacturer"), "FTDI\n")
                   && WriteFile(usb + QStringLiteral("/product"), "FT232R USB UART\n")
                   && WriteFile(usbInterface + QStringLiteral("/bInterfaceNumber"),
                                QByteArray::number(interface).rightJustified(2, '0') + '\n');
    // Ttys on the same USB port share the adapter's folder, so a serial number from an earlier
    // call must go when this one has none. The last call decides for them all.
    QFile::remove(usb + QStringLiteral("/serial"));
    if (!serial.isEmpty())
        written = written && WriteFile(usb + QStringLiteral("/serial"), serial.toUtf8() + '\n');
    // QFile::link does not replace an existing name, so an old link is removed first to let a tty
    // be added again.
    QFile::remove(tty + QStringLiteral("/device"));
    return written && QFile::link(device, tty + QStringLiteral("/device"));
}

bool FakeMachine::RemoveTty(const QString &name)
{
    QFile::remove(DevFolder() + QLatin1Char('/') + name);
    // The result covers only the sysfs entry, as a tty may have no node. The `device` link goes
    // without its target: the adapter's folder stays.
    return QDir(Root() + QStringLiteral("/sys/class/tty/") + name).removeRecursively();
}

bool FakeMachine::AddNode(const QString &name, const QString &target)
{
    const QString node = DevFolder() + QLatin1Char('/') + name;
    // The name may hold folders: for "serial/by-id/x" this creates serial/by-id below dev.
    QDir().mkpath(node.section(QLatin1Char('/'), 0, -2));
    // Without this, a new link would fail on the old name, and a plain file would be written
    // through an old link into its target.
    QFile::remove(node);
    return target.isEmpty() ? WriteFile(node, QByteArray()) : QFile::link(target, node);
}

bool FakeMachine::SetConsoles(const QString &active, const QByteArray &procConsoles)
{
    const QString console = Root() + QStringLiteral("/sys/class/tty/console");
    return QDir().mkpath(console)
           && WriteFile(console + QStringLiteral("/active"), active.toLocal8Bit() + '\n')
           && WriteFile(Root() + QStringLiteral("/proc/consoles"), procConsoles);
}

bool FakeMachine::AddCharDevice(unsigned major, unsigned minor, const QString &subsystem, bool withDevice)
{
    const QString entry = Root() + QStringLiteral("/sys/dev/char/%1:%2").arg(major).arg(minor);
    const QString classFolder = Root() + QStringLiteral("/sys/class/") + subsystem;
    if (!QDir().mkpath(entry) || !QDir().mkpath(classFolder))
        return false;
    if (withDevice && !QDir().mkpath(entry + QStringLiteral("/device")))
        return false;
    // Fails when the entry already has its link, so each major:minor can be added once.
    return QFile::link(classFolder, entry + QStringLiteral("/subsystem"));
}

PortLinks::PortLinks() : m_config("XDG_CONFIG_HOME", m_dir.path())
{
    QDir().mkpath(Folder());
    for (int port = 1; port <= 9; ++port)
        LinkMissing(port);
}

QString PortLinks::Folder() const
{
    return m_dir.path() + QStringLiteral("/vantrelo/ports");
}

bool PortLinks::Link(int port, const QString &devicePath)
{
    // Clears the name for the new link; having nothing to remove is no failure here.
    Unlink(port);
    return QFile::link(devicePath, Folder() + QStringLiteral("/com%1").arg(port));
}

bool PortLinks::LinkMissing(int port)
{
    return Link(port, m_dir.path() + QStringLiteral("/no-such-device-%1").arg(port));
}

bool PortLinks::Unlink(int port)
{
    return QFile::remove(Folder() + QStringLiteral("/com%1").arg(port));
}

bool FakeMachine::AddTtys(const QStringList &ttys)
{
    for (const QString &line : ttys) {
        const QStringList words = line.split(QLatin1Char(' '));
        int type = -1;
        bool withDevice = true;
        QString usbPort;
        QString serial;
        int interface = 0;
        for (const QString &word : words.mid(1)) {
            // Everything after the first "=": "serial=A1" gives "A1", and "virtual" gives an empty
            // value.
            const QString value = word.section(QLatin1Char('='), 1);
            if (word == QLatin1String("virtual"))
                withDevice = false;
            else if (word.startsWith(QLatin1String("type=")))
                type = value.toInt();
            else if (word.startsWith(QLatin1String("usb=")))
                usbPort = value;
            else if (word.startsWith(QLatin1String("serial=")))
                serial = value;
            else if (word.startsWith(QLatin1String("if=")))
                interface = value.toInt();
        }
        // A USB port decides the kind: "ttyUSB0 usb=1-2 serial=A1 if=0" goes to AddUsbTty, where
        // `virtual` and `type` have no effect. Without one, `serial` and `if` are ignored.
        const bool added = usbPort.isEmpty() ? AddTty(words.first(), withDevice, type)
                                             : AddUsbTty(words.first(), usbPort, serial, interface);
        if (!added)
            return false;
    }
    return true;
}
