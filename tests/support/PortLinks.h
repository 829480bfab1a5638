#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// Sets an environment variable for the lifetime of the object, then puts back what
// was there.
class ScopedEnv {
public:
    ScopedEnv(const char *name, const QString &value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv &) = delete;
    ScopedEnv &operator=(const ScopedEnv &) = delete;

private:
    const char *m_name;
    QByteArray m_previous;
    bool m_hadPrevious;
};

// A machine of the test's own for the port map: its sysfs, /proc/consoles, /dev and
// lock folder live in a temporary folder, so that the machine's real ports are never
// listed, opened or locked. It starts with no serial port at all.
class FakeMachine {
public:
    FakeMachine();

    QString Root() const { return m_dir.path(); }
    QString DevFolder() const { return Root() + QStringLiteral("/dev"); }
    QString LockFolder() const { return Root() + QStringLiteral("/run/lock"); }

    // A tty in sysfs. `withDevice` false makes one without hardware (a virtual
    // terminal); `serialCoreType` >= 0 writes serial-core's `type` (0: empty slot).
    bool AddTty(const QString &name, bool withDevice = true, int serialCoreType = -1);
    // A tty on a USB adapter, laid out below sys/devices as the kernel does: the
    // adapter's folder (`usbPort`, "1-2") with its ids and serial number (none when
    // empty), its interface, and for a usb-serial port ("ttyUSB0") the port below
    // that; a CDC-ACM tty ("ttyACM0") is the interface itself.
    bool AddUsbTty(const QString &name, const QString &usbPort, const QString &serial, int interface = 0);
    // Several ttys from lines such as "ttyS0 type=4" (a serial-core port), "tty1
    // virtual" (no device behind it), "ttyUSB0" (a port of another driver) or
    // "ttyUSB0 usb=1-2 serial=A1 if=0" (on a USB adapter, see AddUsbTty).
    bool AddTtys(const QStringList &ttys);
    // Takes a tty away as an unplugged adapter goes: its sysfs entry and its node.
    bool RemoveTty(const QString &name);
    // The node /dev/<name>: a link to `target`, or a plain file when `target` is empty
    // (nothing can open a plain file as a line, and an open of it is seen).
    bool AddNode(const QString &name, const QString &target = {});
    // The kernel's console list (sysfs) and /proc/consoles.
    bool SetConsoles(const QString &active, const QByteArray &procConsoles);
    // The sysfs entry of character device major:minor, of `subsystem`.
    bool AddCharDevice(unsigned major, unsigned minor, const QString &subsystem, bool withDevice);

private:
    QTemporaryDir m_dir;
    ScopedEnv m_systemRoot;
    ScopedEnv m_lockFolder;
};

// A private configuration folder for one test: sets XDG_CONFIG_HOME to a temporary
// folder, so that comN links point at pseudo-terminals, and gives the port map a
// machine of its own with no serial port, so that no test ever reaches a port of the
// machine. Every number from 1 to 9 not linked on purpose is linked to a missing
// device, so it "does not exist".
class PortLinks {
public:
    PortLinks();

    // Points comN at a device path (replacing what was there).
    bool Link(int port, const QString &devicePath);
    // Points comN at a path that does not exist.
    bool LinkMissing(int port);
    // Removes comN: the number then reaches the machine's Nth port.
    bool Unlink(int port);
    QString Folder() const;

    FakeMachine machine;

private:
    QTemporaryDir m_dir;
    ScopedEnv m_config;
};
