/*
 * Turns paths into open descriptors and moves bytes through them, each failing step leaving its
 * reason in the caller's `err`. FollowLinks resolves a path to its final target, OpenRegular
 * yields a descriptor that the caller then owns, and ReadPrefix and WriteAt use that descriptor at
 * explicit offsets, so neither depends on the file position. Reason puts the resulting code into
 * words.
 */
#include "settings/SettingsFileAccess.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace SettingsFileAccess {
namespace {

// As many links as the kernel itself follows before it gives ELOOP.
constexpr int MostLinksFollowed = 40;

}  // namespace

QString Reason(const QString &name, int err)
{
    // Errno values are positive, so the negative code cannot be mistaken for one, and strerror has
    // no fitting text for it.
    if (err == NotRegularFile)
        return name + QStringLiteral(" is not a regular file");
    return name + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(err)).toLower();
}

std::optional<QByteArray> FollowLinks(const QByteArray &path, int &err)
{
    QByteArray current = path;
    for (int hop = 0; hop < MostLinksFollowed; ++hop) {
        struct stat info = {};
        if (::lstat(current.constData(), &info) != 0 || !S_ISLNK(info.st_mode))
            return current;
        char target[PATH_MAX];
        const ssize_t n = ::readlink(current.constData(), target, sizeof target);
        // readlink adds no NUL and cuts a long target silently, so a completely filled buffer
        // counts as too long.
        if (n < 0 || size_t(n) >= sizeof target)
            return current;  // the open that follows says what is wrong
        QByteArray next(target, n);
        // A relative target is relative to the folder the link lies in.
        if (!next.startsWith('/')) {
            // A link cfg/Setting.ini to ../a.ini gives cfg/../a.ini; for a link path without a
            // slash the target stays as it is.
            const qsizetype slash = current.lastIndexOf('/');
            if (slash >= 0)
                next.prepend(current.left(slash + 1));
        }
        current = next;
    }
    err = ELOOP;
    return std::nullopt;
}

int OpenRegular(const QByteArray &path, int flags, struct stat &info, int &err)
{
    struct stat first = {};
    if (::stat(path.constData(), &first) == 0 && !S_ISREG(first.st_mode)) {
        err = NotRegularFile;
        return -1;
    }
    const int fd = ::open(path.constData(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0) {
        // Opening a folder for writing fails with EISDIR, reported just as the first look reports
        // a folder.
        err = errno == EISDIR ? NotRegularFile : errno;
        return -1;
    }
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        err = NotRegularFile;
        ::close(fd);
        return -1;
    }
    return fd;
}

std::optional<QByteArray> ReadPrefix(int fd, qint64 most, int &err)
{
    QByteArray bytes(qsizetype(most), '\0');
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::pread(fd, bytes.data() + done, size_t(bytes.size() - done), off_t(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            err = errno;
            return std::nullopt;
        }
        // The file ended before `most` bytes: the result is cut to what was read, empty for an
        // empty file.
        if (n == 0)
            break;
        done += n;
    }
    bytes.truncate(done);
    return bytes;
}

bool WriteAt(int fd, const QByteArray &bytes, qint64 offset, int &err)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n
            = ::pwrite(fd, bytes.constData() + done, size_t(bytes.size() - done), off_t(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A return of zero sets no errno, and retrying it could loop forever, so it counts as
            // EIO.
            err = n < 0 ? errno : EIO;
            return false;
        }
        done += n;
    }
    return true;
}

void SyncFolderOf(const QByteArray &path)
{
    const qsizetype slash = path.lastIndexOf('/');
    // Setting.ini gives ".", cfg/Setting.ini gives cfg, and /Setting.ini needs its own case
    // because left(0) would be empty.
    const QByteArray folder = slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : path.left(slash);
    if (const int dir = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
        (void)::fsync(dir);
        ::close(dir);
    }
}

}  // namespace SettingsFileAccess
