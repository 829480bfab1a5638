#pragma once

#include <QString>

#include <array>
#include <cstdint>
#include <optional>

// The name of the settings file, in the working directory.
inline const char *const SettingsFileName = "Setting.ini";

// The line texts in the order of records 2 to 5.
enum LineRecord { BaudRecord, HandshakingRecord, FormatRecord, StopBitsRecord, LineRecordCount };

// What the settings file holds, as far as it holds it: each value is there only
// when its record decodes.
struct StoredSettings {
    std::optional<std::int16_t> port;  // record 1, a valid port number
    std::array<std::optional<QString>, LineRecordCount> line;  // records 2 to 5, as field texts
    std::optional<std::int32_t> factor;  // record 6
};

// What the program writes at close.
struct SettingsToSave {
    std::int16_t port = 1;
    std::array<QString, LineRecordCount> line;
    std::int32_t factor = 1;
};

// Settings files are regular files: a FIFO, device, folder or socket in the file's
// place is neither read nor written ("Setting.ini is not a regular file"), and a
// symbolic link is followed, the file it names read and updated. A load reads at
// most the six records' bytes, whatever the file's size.

// Reads the file, opening it read-write so that a missing one is created (read-only
// when this user may not write it). A file that cannot be read gives no values and,
// unless there simply is none, says why in *error, naming it as `path` does
// ("Setting.ini is not a regular file").
StoredSettings ReadSettingsFile(const QString &path, QString *error = nullptr);

// Reads the file only when it exists, opening it read-only: nothing is created or
// changed. nullopt when there is no such file or it cannot be read; in the second
// case *error says why, as ReadSettingsFile does.
std::optional<StoredSettings> ReadSettingsFileIfPresent(const QString &path, QString *error = nullptr);

// Writes the six records over the file's current bytes: a line text too long for
// its record leaves that record as it was, and bytes beyond the six records stay.
// The new bytes go to a file of their own beside it (beside a link's target), which
// is flushed to disk and then renamed over the old one with the old one's
// permissions, so that a crash or a power loss leaves the old file or the new one,
// never a mix. Where the folder takes no new file, or the file is far bigger than
// the records (its tail is then never read), the records are written into the file
// itself and flushed, which never shortens it. Returns false and says why in *error
// ("Setting.ini: permission denied") when it cannot.
bool WriteSettingsFile(const QString &path, const SettingsToSave &values, QString *error = nullptr);

// The two steps of WriteSettingsFile's rename: the new file written and flushed
// beside the old one (its path returned), then renamed over it.
std::optional<QString> StageSettingsFile(const QString &path, const SettingsToSave &values,
                                         QString *error = nullptr);
bool CommitSettingsFile(const QString &staged, const QString &path, QString *error = nullptr);
