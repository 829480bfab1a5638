#pragma once

// The simulated board as a child process for the benchmarks, linked as com1 in a
// private configuration folder, with the console in a private working directory.

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

#include <sys/prctl.h>

#include <csignal>

class BenchBoard {
public:
    explicit BenchBoard(const QStringList &options = {})
    {
        qputenv("XDG_CONFIG_HOME", m_config.path().toLocal8Bit());
        m_previousDir = QDir::currentPath();
        QDir::setCurrent(m_work.path());
        m_process.setProgram(QStringLiteral(VANTRELO_BOARD_PATH));
        m_process.setArguments(QStringList{QStringLiteral("--port"), QStringLiteral("1")} + options);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // The board goes with the benchmark, however that ends.
        m_process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
        m_process.start();
        const QString link = m_config.path() + QStringLiteral("/vantrelo/ports/com1");
        QElapsedTimer clock;
        clock.start();
        while (!QFileInfo(link).isSymLink() && clock.elapsed() < 5000)
            QThread::msleep(5);
        m_ready = QFileInfo(link).isSymLink();
    }
    ~BenchBoard()
    {
        m_process.terminate();
        m_process.waitForFinished(3000);
        QDir::setCurrent(m_previousDir);
    }
    bool Ready() const { return m_ready; }

private:
    QTemporaryDir m_config;
    QTemporaryDir m_work;
    QString m_previousDir;
    QProcess m_process;
    bool m_ready = false;
};
