/*
 * Asks PATH first, so a program found there wins over one of the same name in the sbin folders.
 */
#include "tests/support/SystemProgram.h"

#include <QStandardPaths>

QString SystemProgram(const QString &name)
{
    const QString onPath = QStandardPaths::findExecutable(name);
    if (!onPath.isEmpty())
        return onPath;
    return QStandardPaths::findExecutable(
        name, {QStringLiteral("/usr/local/sbin"), QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
}
