/*
 * Runs the command-line bridge as a child process and gathers its standard error for the tests.
 * Errors() drains the pipe into one buffer, and WaitForError(), Terminate() and Kill() go through
 * it, so text read by one call is still there for the next.
 */
#include "tests/bridge/BridgeProcess.h"

#include <QTest>

#include <csignal>

QStringList PlainBroker(const TestBroker &broker)
{
    return {QStringLiteral("--broker"),        QStringLiteral("127.0.0.1:%1").arg(broker.Port()),
            QStringLiteral("--user"),          QLatin1String(BrokerUser),
            QStringLiteral("--password-file"), broker.PasswordFile()};
}

BridgeProcess::BridgeProcess(const TestBroker &broker, const QStringList &lineArguments, const QString &name,
                             const QStringList &brokerArguments)
{
    QStringList arguments = lineArguments;
    arguments << QStringLiteral("bridge") << QStringLiteral("--name") << name;
    arguments << (brokerArguments.isEmpty() ? PlainBroker(broker) : brokerArguments);
    m_process.setWorkingDirectory(broker.Folder());
    m_process.setStandardOutputFile(QProcess::nullDevice());
    m_process.start(QStringLiteral(VANTRELO_CLI_PATH), arguments);
    m_process.waitForStarted(10000);
}

BridgeProcess::~BridgeProcess()
{
    if (IsRunning())
        Kill();
}

QByteArray BridgeProcess::Errors()
{
    // The process hands over each byte just once, so the text is added up here.
    m_errors += m_process.readAllStandardError();
    return m_errors;
}

bool BridgeProcess::WaitForError(const QByteArray &text, int timeoutMs)
{
    return QTest::qWaitFor([&] { return Errors().contains(text); }, timeoutMs);
}

bool BridgeProcess::Terminate()
{
    ::kill(pid_t(m_process.processId()), SIGTERM);
    // A child that outlives the 20 seconds gives false and keeps running until the destructor
    // kills it.
    if (!m_process.waitForFinished(20000))
        return false;
    Errors();
    return m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0;
}

void BridgeProcess::Kill()
{
    ::kill(pid_t(m_process.processId()), SIGKILL);
    m_process.waitForFinished(20000);
    Errors();
}
