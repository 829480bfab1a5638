#pragma once

#include <QString>
#include <QTemporaryDir>

// A private configuration folder for one test: sets XDG_CONFIG_HOME to a temporary
// folder, so that comN links point at pseudo-terminals and no test ever reaches a
// port of the machine. Every number from 1 to 9 not linked on purpose is linked to
// a missing device, so it "does not exist".
class PortLinks {
public:
    PortLinks();
    ~PortLinks();

    // Points comN at a device path (replacing what was there).
    bool link(int port, const QString &devicePath);
    // Points comN at a path that does not exist.
    bool linkMissing(int port);
    QString folder() const;

private:
    QTemporaryDir m_dir;
    QByteArray m_previous;
    bool m_hadPrevious = false;
};
