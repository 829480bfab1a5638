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

// Reads the file, opening it read-write so that a missing one is created; a file
// that cannot be opened so gives no values.
StoredSettings ReadSettingsFile(const QString &path);

// Reads the file only when it exists, opening it read-only: nothing is created or
// changed. nullopt when there is no such file or it cannot be read.
std::optional<StoredSettings> ReadSettingsFileIfPresent(const QString &path);

// Writes the six records over the file's current bytes: a line text too long for
// its record leaves that record as it was, and bytes beyond the six records stay.
// The new bytes go to a file of their own beside it, which is flushed to disk and
// then renamed over the old one with the old one's permissions, so that a crash
// or a power loss leaves the old file or the new one, never a mix. Returns false
// and says why in *error ("Setting.ini: permission denied") when it cannot.
bool WriteSettingsFile(const QString &path, const SettingsToSave &values, QString *error = nullptr);

// The two steps of WriteSettingsFile: the new file written and flushed beside the
// old one (its path returned), then renamed over it.
std::optional<QString> StageSettingsFile(const QString &path, const SettingsToSave &values,
                                         QString *error = nullptr);
bool CommitSettingsFile(const QString &staged, const QString &path, QString *error = nullptr);
