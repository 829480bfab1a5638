/*
 * Sends data to standard output byte for byte, and failures and notices to standard error behind
 * the program's name, flushing both so that their order holds.
 */
#include "cli/CliOutput.h"

#include <cstdio>

void Warn(const QString &message)
{
    const QByteArray line = "vantrelo-cli: " + message.toLocal8Bit() + '\n';
    // Output still buffered goes out first, so that the notice cannot overtake it on a terminal.
    std::fflush(stdout);
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
    std::fflush(stderr);
}

int Fail(int exitCode, const QString &message)
{
    Warn(message);
    return exitCode;
}

bool WriteOut(std::string_view bytes)
{
    if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size())
        return false;
    // fwrite may only fill the buffer; a closed or full output can show first at the flush.
    return std::fflush(stdout) == 0;
}

QString LineEndText(SerialCode fault)
{
    if (fault == SerialCode::LineHungUp || fault == SerialCode::Ok)
        return QStringLiteral("the line hung up");
    return QStringLiteral("the line failed (%1)").arg(QString::fromLatin1(SerialCodeReason(fault)));
}
