#pragma once

#include "tests/bridge/TestBroker.h"

#include <QProcess>
#include <QString>
#include <QStringList>

// vantrelo-cli bridge as a child of the test, on the test broker's plain listener
// with its password unless `brokerArguments` says otherwise; its standard error is
// kept for the reasons it gives.
class BridgeProcess {
public:
    BridgeProcess(const TestBroker &broker, const QStringList &lineArguments, const QString &name,
                  const QStringList &brokerArguments = {});
    ~BridgeProcess();
    BridgeProcess(const BridgeProcess &) = delete;
    BridgeProcess &operator=(const BridgeProcess &) = delete;

    bool IsRunning() const { return m_process.state() == QProcess::Running; }
    qint64 Pid() const { return m_process.processId(); }
    // What it said on standard error so far.
    QByteArray Errors();
    // Waits until its standard error holds `text`.
    bool WaitForError(const QByteArray &text, int timeoutMs = 20000);
    // SIGTERM, as systemd stops it; true when it ended with 0.
    bool Terminate();
    // SIGKILL: it dies without a word to the broker.
    void Kill();

private:
    QProcess m_process;
    QByteArray m_errors;
};

// The plain listener with the test's user and password file.
QStringList PlainBroker(const TestBroker &broker);
