/*
 * Moves the process into private namespaces and records the name queries that reach its own socket
 * there. Enter() runs its steps in a fixed order and stops at the first that returns a failure
 * text, which EnterDeadNameNetwork() keeps as the reason for skipping. The socket, the source
 * ports and the names seen live in the one DeadNetwork that TheNetwork() returns. Queries wait in
 * the socket until DeadServerLookups() or DeadServerAsked() drains them, so both report everything
 * seen since entry.
 */
#include "tests/support/DeadNameServer.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sched.h>
#include <set>
#include <string>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr const char *DeadServerAddress = "127.0.0.53";
constexpr const char *LocalHosts = "127.0.0.1 localhost\n::1 localhost ip6-localhost\n";

struct DeadNetwork {
    // Starts out non-empty, so a program that has not entered the namespace is reported as
    // unavailable.
    QString unavailable = QStringLiteral("the namespace was not entered");
    int server = -1;
    // Retries sent from one resolver socket share its source port, and the set keeps that port
    // once.
    std::set<int> sourcePorts;
    std::set<QByteArray> names;
};

DeadNetwork &TheNetwork()
{
    // Built on the first call, so it is ready even when a namespace-scope initialiser enters the
    // network before main.
    static DeadNetwork network;
    return network;
}

// Call it straight after the call that failed, since any later system call may overwrite errno.
QString Failed(const char *what)
{
    return QStringLiteral("%1 (%2)").arg(QLatin1String(what), QString::fromLocal8Bit(std::strerror(errno)));
}

bool WriteWhole(const char *path, const std::string &text)
{
    const int fd = ::open(path, O_WRONLY | O_TRUNC | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    // The text goes out in a single write(), as the kernel takes a user or group id map only once
    // and whole.
    const bool written = ::write(fd, text.data(), text.size()) == ssize_t(text.size());
    return ::close(fd) == 0 && written;
}

// This process's own ids as root of the new user namespace, as `unshare --map-root-user` does.
QString MapRoot(uid_t uid, gid_t gid)
{
    // An unprivileged process may write its gid_map only after setgroups is denied. Kernels
    // without this file give ENOENT, which is no failure.
    if (!WriteWhole("/proc/self/setgroups", "deny") && errno != ENOENT)
        return Failed("Could not write /proc/self/setgroups");
    // For user 1000 the line is "0 1000 1": id 0 inside stands for 1000 outside, for a range of
    // one id.
    if (!WriteWhole("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1\n"))
        return Failed("Could not map the user id");
    if (!WriteWhole("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1\n"))
        return Failed("Could not map the group id");
    return QString();
}

QString BringLoopbackUp()
{
    const int s = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (s < 0)
        return Failed("Could not open a socket");
    ifreq request{};
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    // The flags are read first and IFF_UP is added to them, so the interface's other flags are
    // written back unchanged.
    const bool up = ::ioctl(s, SIOCGIFFLAGS, &request) == 0
                    && (request.ifr_flags |= IFF_UP, ::ioctl(s, SIOCSIFFLAGS, &request) == 0);
    // The text is made before close(), which could change errno.
    const QString failure = up ? QString() : Failed("Could not bring lo up");
    ::close(s);
    return failure;
}

// Lays a file of `text` over `target`: written in a folder of its own, bound over
// the target, and the folder removed (the mount keeps the file).
QString CoverFile(const char *target, const std::string &text)
{
    // A writable array, because mkdtemp() puts the final name in place of the X characters.
    char folder[] = "/tmp/vantrelo-dead-names-XXXXXX";
    if (!::mkdtemp(folder))
        return Failed("Could not make a folder");
    const std::string file = std::string(folder) + "/file";
    QString failure;
    if (!WriteWhole(file.c_str(), text))
        failure = Failed("Could not write a file");
    else if (::mount(file.c_str(), target, nullptr, MS_BIND, nullptr) != 0)
        failure = Failed("Could not bind a file over") + QLatin1Char(' ') + QLatin1String(target);
    ::unlink(file.c_str());
    ::rmdir(folder);
    return failure;
}

// A name service cache daemon outside would answer in the resolver's stead: its
// socket folder is covered with an empty one.
void HideNameCache()
{
    for (const char *folder : {"/run/nscd", "/var/run/nscd"}) {
        struct stat info = {};
        if (::stat(folder, &info) == 0 && S_ISDIR(info.st_mode))
            (void)::mount("tmpfs", folder, "tmpfs", MS_NOSUID | MS_NODEV, "size=16k");
    }
}

QString OpenDeadServer(int &server)
{
    // Non-blocking, so that TakeQueries() ends when the queue is empty and does not wait for
    // another query.
    server = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(53);
    ::inet_pton(AF_INET, DeadServerAddress, &address.sin_addr);
    if (server < 0 || ::bind(server, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0)
        return Failed("Could not open the name server's socket");
    return QString();
}

QString Enter(DeadNetwork &network)
{
    // Both ids are read before unshare(): in the new user namespace they show as the overflow id
    // until the maps are written.
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS | CLONE_NEWNET) != 0)
        return Failed("Could not make a user, mount and network namespace (user namespaces may not be "
                      "allowed here)");
    QString failure = MapRoot(uid, gid);
    // From here no mount passes between this namespace and the outside, so the files bound over
    // /etc are seen only inside.
    if (failure.isEmpty() && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        failure = Failed("Could not make the mounts private");
    if (failure.isEmpty())
        failure = BringLoopbackUp();
    if (failure.isEmpty())
        failure = CoverFile("/etc/resolv.conf", std::string("nameserver ") + DeadServerAddress + "\n");
    if (failure.isEmpty())
        failure = CoverFile("/etc/nsswitch.conf", "hosts: files dns\n");
    if (failure.isEmpty())
        failure = CoverFile("/etc/hosts", LocalHosts);
    if (failure.isEmpty()) {
        HideNameCache();
        failure = OpenDeadServer(network.server);
    }
    return failure;
}

// Takes the queries that came since the last call: who sent them and the name asked.
void TakeQueries(DeadNetwork &network)
{
    constexpr size_t HeaderSize = 12;
    unsigned char query[512];
    for (;;) {
        sockaddr_in from{};
        socklen_t fromSize = sizeof from;
        const ssize_t n = ::recvfrom(network.server, query, sizeof query, 0,
                                     reinterpret_cast<sockaddr *>(&from), &fromSize);
        // Ends the drain when no query is left, or at once when the server socket is still -1.
        if (n < 0)
            return;
        network.sourcePorts.insert(ntohs(from.sin_port));
        // The first label follows the 12-byte DNS header as a length byte and its characters. For
        // "boardhost" byte 12 is 9, so the query must have at least 12 + 1 + 9 = 22 bytes; a
        // shorter one adds its port but no name.
        if (size_t(n) > HeaderSize && HeaderSize + 1 + query[HeaderSize] <= size_t(n))
            network.names.insert(
                QByteArray(reinterpret_cast<const char *>(query) + HeaderSize + 1, query[HeaderSize]));
    }
}

}  // namespace

bool EnterDeadNameNetwork()
{
    DeadNetwork &network = TheNetwork();
    network.unavailable = Enter(network);
    return network.unavailable.isEmpty();
}

QString DeadNameNetworkUnavailable()
{
    return TheNetwork().unavailable;
}

int DeadServerLookups()
{
    DeadNetwork &network = TheNetwork();
    TakeQueries(network);
    return int(network.sourcePorts.size());
}

bool DeadServerAsked(const QByteArray &name)
{
    DeadNetwork &network = TheNetwork();
    TakeQueries(network);
    return network.names.count(name) > 0;
}

bool SetDeadNetworkHosts(const QByteArray &lines)
{
    // Inside the namespace this rewrites the bound file in place, so the mount over /etc/hosts
    // stays as it is.
    return WriteWhole("/etc/hosts", LocalHosts + lines.toStdString());
}
