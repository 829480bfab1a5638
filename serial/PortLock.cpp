#include "serial/PortLock.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <set>
#include <signal.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// A lock that is being written may be empty for a moment; one that stays unreadable
// this long was left half-made and counts as stale.
constexpr std::time_t UnreadableLockGrace = 10;

// The lock files this process holds: a lock naming our own PID is ours only while
// it is in here (one left behind by a failed close is taken over).
std::set<std::string> &HeldHere()
{
    static std::set<std::string> held;
    return held;
}

bool IsFolder(const std::string &path)
{
    struct stat info = {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool ProcessRuns(pid_t pid)
{
    return ::kill(pid, 0) == 0 || errno == EPERM;
}

// The PID a lock file's bytes name, in either form serial programs write: ten
// ASCII characters and a newline (blanks around the digits), or the older binary
// form, the PID as a native 4-byte integer. 0 when they name none. No PID the kernel
// hands out has four bytes that all read as digits and blanks (that would be over
// 150 million), so the two forms cannot be confused.
pid_t PidFromLockBytes(const char *bytes, size_t size)
{
    const auto isText
        = [](char c) { return (c >= '0' && c <= '9') || c == ' ' || c == '\n' || c == '\r' || c == '\t'; };
    bool allText = true;
    for (size_t i = 0; i < size; ++i)
        allText = allText && isText(bytes[i]);
    if (!allText) {
        if (size != sizeof(std::int32_t))
            return 0;
        std::int32_t binary = 0;
        std::memcpy(&binary, bytes, sizeof binary);
        return binary > 0 ? pid_t(binary) : 0;
    }
    const std::string text(bytes, size);
    char *end = nullptr;
    const long pid = std::strtol(text.c_str(), &end, 10);
    while (end && (*end == ' ' || *end == '\n' || *end == '\r' || *end == '\t'))
        ++end;
    if (end == text.c_str() || !end || *end != '\0' || pid <= 0 || pid > INT_MAX)
        return 0;
    return pid_t(pid);
}

// The PID written in a lock file; 0 when it holds none that can be read, -1 when it
// is gone.
pid_t LockFilePid(const std::string &lockPath, std::time_t &modified)
{
    const int fd = ::open(lockPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) {
        // A lock we may not read is someone's: never taken for stale.
        modified = std::time(nullptr);
        return errno == ENOENT ? -1 : 0;
    }
    char bytes[32] = {};
    struct stat info = {};
    const bool regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    modified = regular ? info.st_mtime : 0;
    const ssize_t n = regular ? ::read(fd, bytes, sizeof bytes) : -1;
    ::close(fd);
    if (n <= 0)
        return 0;
    return PidFromLockBytes(bytes, size_t(n));
}

// Who holds the lock at `lockPath`; when `removeStale`, a stale lock is deleted.
PortLockHolder HolderOf(const std::string &lockPath, bool removeStale)
{
    std::time_t modified = 0;
    const pid_t pid = LockFilePid(lockPath, modified);
    PortLockHolder holder;
    if (pid < 0)
        return holder;
    bool stale = false;
    if (pid == 0) {
        stale = std::time(nullptr) - modified > UnreadableLockGrace;
    } else if (pid == ::getpid()) {
        if (HeldHere().count(lockPath))
            return {PortLockHolder::Kind::ThisProcess, pid};
        stale = true;
    } else {
        stale = !ProcessRuns(pid);
    }
    if (stale) {
        if (removeStale)
            ::unlink(lockPath.c_str());
        return holder;
    }
    return {PortLockHolder::Kind::OtherProcess, pid};
}

// Writes a new lock file; false when one is already there. `written` tells whether
// the folder took it at all.
bool CreateLockFile(const std::string &lockPath, bool &written)
{
    written = false;
    const int fd = ::open(lockPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0)
        return errno != EEXIST;
    const std::string text = PortLockText(::getpid());
    const bool complete = ::write(fd, text.data(), text.size()) == ssize_t(text.size());
    ::fchmod(fd, 0644);  // readable by every program, whatever the umask
    ::close(fd);
    if (!complete) {
        ::unlink(lockPath.c_str());
        return true;
    }
    written = true;
    return true;
}

}  // namespace

std::string PortLockFolder()
{
    if (const char *configured = std::getenv("VANTRELO_LOCK_DIR"); configured && *configured)
        return configured;
    return IsFolder("/run/lock") ? "/run/lock" : "/var/lock";
}

std::string PortLockPath(const std::string &devicePath)
{
    std::string device = devicePath;
    if (char *resolved = ::realpath(devicePath.c_str(), nullptr)) {
        device = resolved;
        std::free(resolved);
    }
    std::string name;
    if (device.rfind("/dev/", 0) == 0) {
        name = device.substr(5);
        for (char &c : name)
            if (c == '/')
                c = '_';
    } else {
        name = device.substr(device.find_last_of('/') + 1);
    }
    return PortLockFolder() + "/LCK.." + name;
}

std::string LockHolderName(pid_t pid)
{
    if (pid <= 0)
        return {};
    std::ifstream file("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
    const std::string line((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::vector<std::string> args;
    for (size_t start = 0; start < line.size();) {
        const size_t end = std::min(line.find('\0', start), line.size());
        args.push_back(line.substr(start, end - start));
        start = end + 1;
    }
    if (args.empty())
        return {};
    const std::string program = args[0].substr(args[0].rfind('/') + 1);
    if (program == "vantrelo")
        return "the Vantrelo console";
    if (program != "vantrelo-cli")
        return {};
    // The command is the first of the tool's command words on its line.
    static const std::set<std::string> commands
        = {"ports", "read", "apply", "drive", "send", "monitor", "bridge"};
    for (size_t i = 1; i < args.size(); ++i) {
        if (commands.count(args[i]))
            return args[i] == "bridge" ? "the Vantrelo bridge" : std::string();
    }
    return {};
}

std::string PortLockText(pid_t pid)
{
    char text[16];
    std::snprintf(text, sizeof text, "%10d\n", int(pid));
    return text;
}

PortLockHolder ReadPortLock(const std::string &devicePath)
{
    return HolderOf(PortLockPath(devicePath), false);
}

SerialCode TakePortLock(const std::string &devicePath, std::string &lockPath, PortLockHolder &holder)
{
    lockPath.clear();
    const std::string path = PortLockPath(devicePath);
    // Twice: once more after a stale lock was removed.
    for (int attempt = 0; attempt < 2; ++attempt) {
        holder = HolderOf(path, true);
        if (holder.kind != PortLockHolder::Kind::Nobody)
            return SerialCode::PortInUse;
        bool written = false;
        if (CreateLockFile(path, written)) {
            if (written) {
                lockPath = path;
                HeldHere().insert(path);
            }
            return SerialCode::Ok;  // written, or a folder that takes no lock files
        }
    }
    return SerialCode::PortInUse;
}

void ReleasePortLock(std::string &lockPath)
{
    if (lockPath.empty())
        return;
    std::time_t modified = 0;
    // Only our own lock is removed: never one another program wrote in its place.
    if (LockFilePid(lockPath, modified) == ::getpid())
        ::unlink(lockPath.c_str());
    HeldHere().erase(lockPath);
    lockPath.clear();
}
