/*
 * Bytes go into QFile's buffer as they arrive, and a one-second timer pushes them out while a file
 * is open. Both paths report trouble through Fail, which ends the logging before it emits Failed.
 */
#include "app/receivelog/ReceiveLogFile.h"

#include <QFileInfo>

ReceiveLogFile::ReceiveLogFile(QObject *parent) : QObject(parent)
{
    m_flushTimer.setInterval(1000);
    connect(&m_flushTimer, &QTimer::timeout, this, &ReceiveLogFile::Flush);
}

ReceiveLogFile::~ReceiveLogFile()
{
    Stop();
}

bool ReceiveLogFile::Start(const QString &path, QString *error)
{
    // An earlier file is closed first, so a failed open leaves logging off rather than going on
    // with the old file.
    Stop();
    m_file.setFileName(path);
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        if (error)
            *error = tr("Could not log to %1 (%2)").arg(path, m_file.errorString());
        return false;
    }
    m_flushTimer.start();
    return true;
}

void ReceiveLogFile::Stop()
{
    if (!m_file.isOpen())
        return;
    m_flushTimer.stop();
    m_file.flush();
    m_file.close();
}

void ReceiveLogFile::Write(QByteArrayView bytes)
{
    if (!m_file.isOpen() || bytes.isEmpty())
        return;
    if (m_file.write(bytes.data(), bytes.size()) != bytes.size())
        Fail(m_file.errorString());
}

void ReceiveLogFile::Flush()
{
    if (!m_file.isOpen())
        return;
    // Flushing to a deleted file can still succeed on Unix, so the path is checked as well.
    if (!m_file.flush())
        Fail(m_file.errorString());
    else if (!QFileInfo::exists(m_file.fileName()))
        Fail(tr("the file or its folder is no longer there"));
}

void ReceiveLogFile::Fail(const QString &reason)
{
    const QString path = m_file.fileName();
    m_flushTimer.stop();
    m_file.close();
    emit Failed(tr("Could not write the log to %1 (%2); logging has stopped").arg(path, reason));
}
