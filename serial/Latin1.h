#pragma once

#include <QString>

#include <string>
#include <string_view>

// The console's texts are one byte per character on the line and in the settings
// file: Latin-1 both ways (characters beyond it become '?').
inline std::string Latin1Bytes(const QString &text)
{
    const QByteArray bytes = text.toLatin1();
    return std::string(bytes.constData(), size_t(bytes.size()));
}

inline QString Latin1Text(std::string_view bytes)
{
    return QString::fromLatin1(bytes.data(), qsizetype(bytes.size()));
}
