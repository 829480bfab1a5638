#pragma once

#include <QByteArrayView>
#include <QFile>
#include <QObject>
#include <QTimer>

// Copies everything the log receives, exactly as received, to the end of a file,
// flushed at least once a second. A write that fails, or a file (or folder) that
// is no longer there, ends the copying and says why; the log itself goes on.
class ReceiveLogFile : public QObject {
    Q_OBJECT
public:
    explicit ReceiveLogFile(QObject *parent = nullptr);
    ~ReceiveLogFile() override;

    bool Start(const QString &path, QString *error);
    void Stop();
    bool IsOn() const { return m_file.isOpen(); }
    QString Path() const { return m_file.fileName(); }
    void Write(QByteArrayView bytes);
    void Flush();

signals:
    void Failed(const QString &message);

private:
    void Fail(const QString &reason);

    QFile m_file;
    QTimer m_flushTimer;
};
