#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <sys/stat.h>

// The file system steps of the settings file's load and save, on descriptors.
// Settings files are regular files: a FIFO, device, folder or socket in their place
// is refused before a byte is read or written, and opening one never blocks.
namespace SettingsFileAccess {

// The error code of a path that names something other than a regular file; every
// other failure carries its errno.
inline constexpr int NotRegularFile = -1;

// Why a step failed, in words, naming the file: "Setting.ini: permission denied",
// "Setting.ini is not a regular file".
QString Reason(const QString &name, int err);

// The path a chain of symbolic links finally names (the path itself when it is no
// link; a link whose target is missing gives that target). nullopt with `err` set
// for a loop of links.
std::optional<QByteArray> FollowLinks(const QByteArray &path, int &err);

// Opens `path` with `flags` (O_RDONLY, O_RDWR, optionally O_CREAT), without blocking
// and only when it is a regular file: a first look leaves devices unopened (opening
// a serial device would raise its DTR), and the opened descriptor's own look is the
// one that counts, so that nothing put in the file's place meanwhile is read. -1
// with `err` set when it fails (ENOENT for a missing file).
int OpenRegular(const QByteArray &path, int flags, struct stat &info, int &err);

// Up to `most` bytes from the start of the file; nullopt with `err` set on a read
// error.
std::optional<QByteArray> ReadPrefix(int fd, qint64 most, int &err);

// Writes all the bytes at `offset`; false with `err` set.
bool WriteAt(int fd, const QByteArray &bytes, qint64 offset, int &err);

// Makes a rename or creation in the folder of `path` reach the disk.
void SyncFolderOf(const QByteArray &path);

}  // namespace SettingsFileAccess
