#include "settings/SettingsFile.h"

#include "serial/Latin1.h"
#include "settings/SettingsFileAccess.h"
#include "settings/SettingsRecords.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cmath>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

using namespace SettingsRecords;
using namespace SettingsFileAccess;

namespace {

// The bytes the six records take: all a load reads.
constexpr qint64 FormatBytes = qint64(RecordCount) * RecordSize;
// A file up to this size is copied whole into the new file the save renames over
// it. A bigger one is none the console wrote: its records are written in place and
// the rest is left where it lies, unread.
constexpr qint64 MostBytesCopied = 64 * 1024;

// Record n (from 1) as far as the bytes hold it.
QByteArray Record(const QByteArray &bytes, int record)
{
    return bytes.mid(qsizetype(record - 1) * RecordSize, RecordSize);
}

// Puts a whole record at its place, zero-filling any gap before it.
void PutRecord(QByteArray &bytes, int record, const QByteArray &value)
{
    const qsizetype at = qsizetype(record - 1) * RecordSize;
    if (bytes.size() < at + value.size())
        bytes.resize(at + value.size(), '\0');
    bytes.replace(at, value.size(), value);
}

// The six records over the file's bytes: a text too long for its record leaves
// that record as it was.
void PutRecords(QByteArray &bytes, const SettingsToSave &values)
{
    PutRecord(bytes, 1, EncodeNumber(values.port));
    for (int i = 0; i < LineRecordCount; ++i) {
        if (const auto record = EncodeText(values.line[size_t(i)].toLatin1()))
            PutRecord(bytes, 2 + i, *record);
    }
    PutRecord(bytes, 6, EncodeInt32(values.factor));
}

// A record's value as a field takes it: a text as it stands, a number as its
// decimal text (9600 gives "9600"); nothing for other records or a number that
// has no decimal form.
std::optional<QString> RecordAsFieldText(const QByteArray &record)
{
    if (const auto text = DecodeText(record))
        return Latin1Text(std::string_view(text->constData(), size_t(text->size())));
    if (const auto number = DecodeNumber(record); number && std::isfinite(*number))
        return QString::number(*number, 'g', 15);
    return std::nullopt;
}

StoredSettings DecodeStoredSettings(const QByteArray &bytes)
{
    StoredSettings stored;
    if (const auto number = DecodeNumber(Record(bytes, 1)))
        stored.port = PortNumberFromDouble(*number);
    for (int i = 0; i < LineRecordCount; ++i)
        stored.line[size_t(i)] = RecordAsFieldText(Record(bytes, 2 + i));
    stored.factor = DecodeInt32(Record(bytes, 6));
    return stored;
}

std::nullopt_t Fail(QString *error, const QString &name, int err)
{
    if (error)
        *error = Reason(name, err);
    return std::nullopt;
}

bool Failed(QString *error, const QString &name, int err)
{
    (void)Fail(error, name, err);
    return false;
}

// Closes a descriptor when it goes out of scope.
struct Descriptor {
    int fd = -1;
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// Reads the format's bytes of a file opened by `flags`; nullopt with `err` set when
// it cannot be opened or read.
std::optional<StoredSettings> ReadRecords(const QString &path, int flags, int &err)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat info = {};
    Descriptor file{OpenRegular(name, flags, info, err)};
    // A file this user may read but not write is read all the same.
    if (file.fd < 0 && (flags & O_ACCMODE) == O_RDWR && (err == EACCES || err == EPERM || err == EROFS))
        file.fd = OpenRegular(name, O_RDONLY, info, err);
    if (file.fd < 0)
        return std::nullopt;
    const std::optional<QByteArray> bytes = ReadPrefix(file.fd, FormatBytes, err);
    if (!bytes)
        return std::nullopt;
    return DecodeStoredSettings(*bytes);
}

// The path of the new file, beside the file it replaces.
QByteArray StagedName(const QByteArray &target)
{
    const qsizetype slash = target.lastIndexOf('/');
    return target.left(slash + 1) + '.' + target.mid(slash + 1) + ".new";
}

// Writes the new file beside `target` and flushes it to disk; nullopt with `err`
// set when the folder takes no new file.
std::optional<QByteArray> Stage(const QByteArray &target, const QByteArray &bytes, std::optional<mode_t> mode,
                                int &err)
{
    const QByteArray staged = StagedName(target);
    // What an earlier crash left there is replaced.
    ::unlink(staged.constData());
    Descriptor file{::open(staged.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666)};
    if (file.fd < 0) {
        err = errno;
        return std::nullopt;
    }
    bool written = WriteAt(file.fd, bytes, 0, err);
    if (written && mode && ::fchmod(file.fd, *mode) != 0) {
        err = errno;
        written = false;
    }
    if (written && ::fsync(file.fd) != 0) {
        err = errno;
        written = false;
    }
    if (::close(std::exchange(file.fd, -1)) != 0 && written) {
        err = errno;
        written = false;
    }
    if (!written) {
        ::unlink(staged.constData());
        return std::nullopt;
    }
    return staged;
}

bool Commit(const QByteArray &staged, const QByteArray &target, int &err)
{
    if (::rename(staged.constData(), target.constData()) != 0) {
        err = errno;
        ::unlink(staged.constData());
        return false;
    }
    SyncFolderOf(target);
    return true;
}

// Writes the records over the start of the open file, which keeps everything else
// it holds and is never shortened, and flushes it to disk.
bool WriteInPlace(int fd, const SettingsToSave &values, int &err)
{
    std::optional<QByteArray> bytes = ReadPrefix(fd, FormatBytes, err);
    if (!bytes)
        return false;
    PutRecords(*bytes, values);
    if (!WriteAt(fd, *bytes, 0, err))
        return false;
    if (::fsync(fd) != 0) {
        err = errno;
        return false;
    }
    return true;
}

// Whether `path` still names the file open as `info`.
bool StillNames(const QByteArray &path, const struct stat &info)
{
    struct stat now = {};
    return ::lstat(path.constData(), &now) == 0 && now.st_dev == info.st_dev && now.st_ino == info.st_ino;
}

}  // namespace

StoredSettings ReadSettingsFile(const QString &path, QString *error)
{
    int err = 0;
    if (auto stored = ReadRecords(path, O_RDWR | O_CREAT, err))
        return *stored;
    // No file, and none could be made: the defaults, without a word.
    if (err != ENOENT)
        (void)Fail(error, path, err);
    return StoredSettings{};
}

std::optional<StoredSettings> ReadSettingsFileIfPresent(const QString &path, QString *error)
{
    int err = 0;
    if (auto stored = ReadRecords(path, O_RDONLY, err))
        return stored;
    if (err != ENOENT)
        (void)Fail(error, path, err);
    return std::nullopt;
}

std::optional<QString> StageSettingsFile(const QString &path, const SettingsToSave &values, QString *error)
{
    const QString name = QFileInfo(path).fileName();
    int err = 0;
    const std::optional<QByteArray> target = FollowLinks(QFile::encodeName(path), err);
    if (!target)
        return Fail(error, name, err);
    struct stat info = {};
    Descriptor old{OpenRegular(*target, O_RDWR, info, err)};
    if (old.fd < 0 && err != ENOENT)
        return Fail(error, name, err);
    QByteArray bytes;
    std::optional<mode_t> mode;  // a new file gets what the umask allows
    if (old.fd >= 0) {
        if (info.st_size > MostBytesCopied)
            return Fail(error, name, EFBIG);
        const std::optional<QByteArray> kept = ReadPrefix(old.fd, info.st_size, err);
        if (!kept)
            return Fail(error, name, err);
        bytes = *kept;
        mode = mode_t(info.st_mode & 07777);
    }
    PutRecords(bytes, values);
    const std::optional<QByteArray> staged = Stage(*target, bytes, mode, err);
    if (!staged)
        return Fail(error, name, err);
    return QFile::decodeName(*staged);
}

bool CommitSettingsFile(const QString &staged, const QString &path, QString *error)
{
    const QString name = QFileInfo(path).fileName();
    int err = 0;
    const std::optional<QByteArray> target = FollowLinks(QFile::encodeName(path), err);
    if (!target) {
        ::unlink(QFile::encodeName(staged).constData());
        return Failed(error, name, err);
    }
    if (!Commit(QFile::encodeName(staged), *target, err))
        return Failed(error, name, err);
    return true;
}

bool WriteSettingsFile(const QString &path, const SettingsToSave &values, QString *error)
{
    const QString name = QFileInfo(path).fileName();
    int err = 0;
    // A link stays a link: the file it finally names is the one updated.
    const std::optional<QByteArray> target = FollowLinks(QFile::encodeName(path), err);
    if (!target)
        return Failed(error, name, err);
    struct stat info = {};
    Descriptor old{OpenRegular(*target, O_RDWR, info, err)};
    if (old.fd < 0) {
        if (err != ENOENT)
            return Failed(error, name, err);
        QByteArray bytes;
        PutRecords(bytes, values);
        const std::optional<QByteArray> staged = Stage(*target, bytes, std::nullopt, err);
        if (!staged || !Commit(*staged, *target, err))
            return Failed(error, name, err);
        return true;
    }
    // A new file renamed over the old one, so that a crash or a power loss leaves
    // the old file or the new one, never a mix...
    if (info.st_size <= MostBytesCopied) {
        int stageErr = 0;
        if (const std::optional<QByteArray> kept = ReadPrefix(old.fd, info.st_size, stageErr)) {
            QByteArray bytes = *kept;
            PutRecords(bytes, values);
            const std::optional<QByteArray> staged
                = Stage(*target, bytes, mode_t(info.st_mode & 07777), stageErr);
            if (staged && StillNames(*target, info) && Commit(*staged, *target, stageErr))
                return true;
            if (staged)
                ::unlink(staged->constData());
        }
    }
    // ... or, where the folder takes no new file, the records written into the file
    // itself, as a file the user may write always allows.
    if (!WriteInPlace(old.fd, values, err))
        return Failed(error, name, err);
    return true;
}
