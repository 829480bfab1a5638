#pragma once

#include <QString>

#include <optional>
#include <string>
#include <string_view>

// What Enter adds to the command entry's text. Every option is off by default, and
// then Enter sends exactly the text as typed.
enum class LineEnd { None, Cr, Lf, CrLf };

struct SendOptions {
    LineEnd lineEnd = LineEnd::None;
    // The text's escapes (\r \n \t \\ \xHH) are decoded, as vantrelo-cli send takes them.
    bool escapes = false;

    bool operator==(const SendOptions &) const = default;
};

// The bytes Enter sends for `text` (one byte per character): the text, decoded when
// escapes are on, then the line end. nullopt for a malformed escape, said in *error:
// nothing is sent then.
std::optional<std::string> EntryBytes(std::string_view text, const SendOptions &options,
                                      std::string *error = nullptr);

// The options' file: one "name=value" line each ("line-end=none|cr|lf|crlf",
// "escapes=on|off"). A line or value it does not know leaves that option at its default.
SendOptions ParseSendOptions(std::string_view text);
std::string FormatSendOptions(const SendOptions &options);

// $XDG_CONFIG_HOME/vantrelo/send, or ~/.config/vantrelo/send.
QString SendOptionsFilePath();
// The options kept in `path`; the defaults when there is no such file.
SendOptions LoadSendOptions(const QString &path);
// Writes them, making the folder when needed; false when it could not.
bool SaveSendOptions(const QString &path, const SendOptions &options);
