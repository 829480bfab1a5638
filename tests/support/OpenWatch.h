#pragma once

#include <QString>
#include <QStringList>

// Sees every open of a file in one folder (inotify), so that a test can tell that a
// device node was never opened.
class OpenWatch {
public:
    explicit OpenWatch(const QString &folder);
    ~OpenWatch();
    OpenWatch(const OpenWatch &) = delete;
    OpenWatch &operator=(const OpenWatch &) = delete;

    bool IsValid() const { return m_fd >= 0 && m_watch >= 0; }
    // The names opened in the folder since the last call (or since the watch began).
    QStringList Opened();

private:
    int m_fd = -1;
    int m_watch = -1;
};
