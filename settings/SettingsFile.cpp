#include "settings/SettingsFile.h"

#include "serial/Latin1.h"
#include "settings/SettingsRecords.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>

using namespace SettingsRecords;

namespace {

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

// Records why a step failed, in words: "Setting.ini: permission denied".
std::nullopt_t Fail(QString *error, const QString &path, int err)
{
    if (error)
        *error = QFileInfo(path).fileName() + QStringLiteral(": ")
                 + QString::fromLocal8Bit(std::strerror(err)).toLower();
    return std::nullopt;
}

bool WriteAll(int fd, const QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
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

}  // namespace

StoredSettings ReadSettingsFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return StoredSettings{};
    return DecodeStoredSettings(file.read(qint64(RecordCount) * RecordSize));
}

std::optional<StoredSettings> ReadSettingsFileIfPresent(const QString &path)
{
    QFile file(path);
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return DecodeStoredSettings(file.read(qint64(RecordCount) * RecordSize));
}

std::optional<QString> StageSettingsFile(const QString &path, const SettingsToSave &values, QString *error)
{
    const QFileInfo target(path);
    QByteArray bytes;
    std::optional<mode_t> mode;  // a new file gets what the umask allows
    if (target.exists()) {
        // A file the user may not write keeps its bytes, though the folder would
        // let a rename replace it.
        if (target.isDir())
            return Fail(error, path, EISDIR);
        if (::access(QFile::encodeName(path).constData(), R_OK | W_OK) != 0)
            return Fail(error, path, errno);
        QFile old(path);
        if (!old.open(QIODevice::ReadOnly))
            return Fail(error, path, EIO);
        bytes = old.readAll();
        struct stat info = {};
        if (::stat(QFile::encodeName(path).constData(), &info) == 0)
            mode = mode_t(info.st_mode & 07777);
    }
    PutRecord(bytes, 1, EncodeNumber(values.port));
    for (int i = 0; i < LineRecordCount; ++i) {
        if (const auto record = EncodeText(values.line[size_t(i)].toLatin1()))
            PutRecord(bytes, 2 + i, *record);
    }
    PutRecord(bytes, 6, EncodeInt32(values.factor));

    const QString staged
        = target.absolutePath() + QStringLiteral("/.") + target.fileName() + QStringLiteral(".new");
    const QByteArray stagedName = QFile::encodeName(staged);
    // What an earlier crash left there is replaced.
    ::unlink(stagedName.constData());
    const int fd = ::open(stagedName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        return Fail(error, path, errno);
    const bool written = WriteAll(fd, bytes) && (!mode || ::fchmod(fd, *mode) == 0) && ::fsync(fd) == 0;
    const int writeErrno = errno;
    if (::close(fd) != 0 || !written) {
        ::unlink(stagedName.constData());
        return Fail(error, path, written ? errno : writeErrno);
    }
    return staged;
}

bool CommitSettingsFile(const QString &staged, const QString &path, QString *error)
{
    const QByteArray stagedName = QFile::encodeName(staged);
    if (::rename(stagedName.constData(), QFile::encodeName(path).constData()) != 0) {
        const int err = errno;
        ::unlink(stagedName.constData());
        (void)Fail(error, path, err);
        return false;
    }
    // The rename itself reaches the disk with the folder.
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    if (const int dir = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
        (void)::fsync(dir);
        ::close(dir);
    }
    return true;
}

bool WriteSettingsFile(const QString &path, const SettingsToSave &values, QString *error)
{
    const std::optional<QString> staged = StageSettingsFile(path, values, error);
    return staged && CommitSettingsFile(*staged, path, error);
}
