#pragma once

#include "serial/SerialCodes.h"

#include <string>
#include <sys/types.h>

// The lock file that serial programs on Linux share: "LCK..ttyUSB0" in /run/lock
// (or /var/lock), holding the holder's PID as ten ASCII characters and a newline
// (the form written here) or, as older programs wrote it, as a 4-byte binary
// integer (read all the same: only a lock whose process has ended is stale).
// It is decided before the device is opened, so that a port another program holds
// is refused without touching its line. VANTRELO_LOCK_DIR (read at every call)
// names another folder.

// The folder lock files are kept in.
std::string PortLockFolder();

// The lock file of a device: named after the device the path finally reaches, so
// that every link to it shares one lock (/dev/pts/3 gives "LCK..pts_3").
std::string PortLockPath(const std::string &devicePath);

// Who holds a device's lock.
struct PortLockHolder {
    enum class Kind {
        Nobody,  // no lock file, or one left by a process that has ended
        OtherProcess,  // a running process, or a lock too new to be read yet
        ThisProcess,  // this program has the device open
    };
    Kind kind = Kind::Nobody;
    pid_t pid = 0;  // 0 when the lock names no process that can be read
};
PortLockHolder ReadPortLock(const std::string &devicePath);

// Takes the lock of `devicePath` for this process. A lock of an ended process is
// removed as stale; one held by a running process gives PortInUse (and its PID in
// `holder`). When the folder cannot be written the device is used without a lock
// file (Ok with an empty `lockPath`): flock and TIOCEXCL still hold.
SerialCode TakePortLock(const std::string &devicePath, std::string &lockPath, PortLockHolder &holder);

// Gives back a lock taken by TakePortLock (nothing for an empty path).
void ReleasePortLock(std::string &lockPath);

// What a lock's holder is, from its command line in /proc, when it is one of this
// system's programs: "the Vantrelo bridge" (vantrelo-cli bridge), "the Vantrelo
// console"; empty for any other program or one that cannot be read.
std::string LockHolderName(pid_t pid);

// The text a lock file holds for `pid`.
std::string PortLockText(pid_t pid);
