#include "tests/support/PortLinks.h"

#include "serial/PortMap.h"

#include <QDir>
#include <QFile>

PortLinks::PortLinks()
{
    m_hadPrevious = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
    m_previous = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", m_dir.path().toLocal8Bit());
    QDir().mkpath(folder());
    for (int port = 1; port <= 9; ++port)
        linkMissing(port);
}

PortLinks::~PortLinks()
{
    if (m_hadPrevious)
        qputenv("XDG_CONFIG_HOME", m_previous);
    else
        qunsetenv("XDG_CONFIG_HOME");
}

QString PortLinks::folder() const
{
    return m_dir.path() + QStringLiteral("/vantrelo/ports");
}

bool PortLinks::link(int port, const QString &devicePath)
{
    const QString name = folder() + QStringLiteral("/com%1").arg(port);
    QFile::remove(name);
    return QFile::link(devicePath, name);
}

bool PortLinks::linkMissing(int port)
{
    return link(port, m_dir.path() + QStringLiteral("/no-such-device-%1").arg(port));
}
