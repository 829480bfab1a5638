/*
 * Builds the bytes Enter sends from the entry's text, and keeps the two choices behind them in a
 * small text file. Loading reads the file and parses it; saving formats the options and replaces
 * the file. Both directions use one table of line-end words, so saved options read back the same.
 */
#include "device/SendOptions.h"

#include "device/Escapes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <array>
#include <utility>

namespace {

constexpr std::array<std::pair<LineEnd, std::string_view>, 4> LineEndNames{{
    {LineEnd::None, "none"},
    {LineEnd::Cr, "cr"},
    {LineEnd::Lf, "lf"},
    {LineEnd::CrLf, "crlf"},
}};

std::string_view LineEndBytes(LineEnd end)
{
    switch (end) {
        case LineEnd::Cr: return "\r";
        case LineEnd::Lf: return "\n";
        case LineEnd::CrLf: return "\r\n";
        case LineEnd::None: break;
    }
    return {};
}

}  // namespace

// The line end goes on after decoding, so the text cannot change it: with escapes on and
// LineEnd::Cr, the entry A\r goes out as three bytes, A and two carriage returns.
std::optional<std::string> EntryBytes(std::string_view text, const SendOptions &options, std::string *error)
{
    std::string bytes;
    if (options.escapes) {
        const std::optional<std::string> decoded = DecodeEscapes(text, error);
        if (!decoded)
            return std::nullopt;
        bytes = *decoded;
    } else {
        bytes = std::string(text);
    }
    bytes.append(LineEndBytes(options.lineEnd));
    return bytes;
}

SendOptions ParseSendOptions(std::string_view text)
{
    SendOptions options;
    while (!text.empty()) {
        // For a last line without a newline, npos makes substr take all the rest, and the emptied
        // text ends the loop.
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        const size_t equals = line.find('=');
        if (equals == std::string_view::npos)
            continue;
        const std::string_view name = line.substr(0, equals);
        const std::string_view value = line.substr(equals + 1);
        if (name == "line-end") {
            for (const auto &[kind, word] : LineEndNames) {
                if (word == value)
                    options.lineEnd = kind;
            }
        } else if (name == "escapes") {
            // Any value but "on" turns escapes off, even after an earlier "on" line.
            options.escapes = value == "on";
        }
    }
    return options;
}

std::string FormatSendOptions(const SendOptions &options)
{
    std::string text = "line-end=";
    for (const auto &[kind, word] : LineEndNames) {
        if (kind == options.lineEnd)
            text.append(word);
    }
    text += options.escapes ? "\nescapes=on\n" : "\nescapes=off\n";
    return text;
}

QString SendOptionsFilePath()
{
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    // A relative path is ignored: the file's place would otherwise depend on the working
    // directory.
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + QStringLiteral("/.config");
    return base + QStringLiteral("/vantrelo/send");
}

SendOptions LoadSendOptions(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // The longest text FormatSendOptions writes is 26 bytes; the cap bounds the read of any other
    // file.
    return ParseSendOptions(file.read(4096).toStdString());
}

bool SaveSendOptions(const QString &path, const SendOptions &options)
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const std::string text = FormatSendOptions(options);
    // The result can go unread: QSaveFile remembers a failed write, and commit then returns false
    // and keeps the old file.
    file.write(text.data(), qint64(text.size()));
    return file.commit();
}
