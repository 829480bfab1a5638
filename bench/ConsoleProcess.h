#pragma once

// The console executable as a child process under an X server, in a working
// directory of its own, operated as a person would: keys through xdotool (Alt+S C
// to connect, Alt+S L to clear the log) and the log's context menu to save it.

#include "bench/WholeProgramReport.h"
#include "bench/XProbe.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <sys/prctl.h>

#include <csignal>
#include <cstring>
#include <string>

class ConsoleProcess {
public:
    explicit ConsoleProcess(const QString &workDir) : m_workDir(workDir)
    {
        m_process.setWorkingDirectory(workDir);
        Start(QStringLiteral(VANTRELO_CONSOLE_PATH), {});
    }
    ConsoleProcess(const QString &program, const QStringList &arguments) { Start(program, arguments); }
    ~ConsoleProcess()
    {
        m_process.terminate();
        if (!m_process.waitForFinished(3000))
            m_process.kill();
        m_process.waitForFinished(3000);
    }

    static bool ToolsPresent()
    {
        return !QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty();
    }

    pid_t Pid() const { return pid_t(m_process.processId()); }
    double SinceStartMs() const { return double(m_clock.nsecsElapsed()) / 1e6; }

    bool WaitForWindow(XProbe &x)
    {
        const auto window = x.WaitForMap(Pid(), 10000);
        m_window = window.value_or(0);
        Pause(300);  // the first paint
        return m_window != 0;
    }

    bool Connect() { return Keys({QStringLiteral("alt+s"), QStringLiteral("c")}); }
    XProbe::WindowId Window() const { return m_window; }

    // A click of the left button at (x, y) inside the window.
    bool ClickAt(int x, int y)
    {
        const QString window = QString::number(m_window);
        return Run({QStringLiteral("mousemove"), QStringLiteral("--window"), window, QString::number(x),
                    QString::number(y), QStringLiteral("click"), QStringLiteral("1")});
    }
    bool ClearLog() { return Keys({QStringLiteral("alt+s"), QStringLiteral("l")}); }

    // A region inside the receive log, in screen coordinates.
    ScreenArea ProbeArea(XProbe &x) const
    {
        const ScreenArea window = x.Geometry(m_window);
        return ScreenArea{window.x + LogX, window.y + LogY, 200, 150};
    }

    // Saves the log through its context menu's Save As and compares the file with
    // `expected`, byte for byte.
    bool SavedLogIs(const std::string &expected)
    {
        const QString path = m_workDir + QStringLiteral("/saved-%1.log").arg(++m_saves);
        const QString window = QString::number(m_window);
        Run({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
        Run({QStringLiteral("mousemove"), QStringLiteral("--window"), window, QString::number(LogX + 100),
             QString::number(LogY + 100), QStringLiteral("click"), QStringLiteral("3")});
        Pause(400);
        Run({QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("50"), QStringLiteral("Up"),
             QStringLiteral("Return")});
        Pause(800);
        Run({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("5"), path});
        Run({QStringLiteral("key"), QStringLiteral("Return")});
        QElapsedTimer clock;
        clock.start();
        while (QFile(path).size() < qint64(expected.size()) && clock.elapsed() < 120000)
            Pause(50);
        Pause(100);
        const bool same = FileIs(path, expected);
        QFile::remove(path);
        return same;
    }

private:
    // Where the log's region starts inside the window (the menu bar, the tab row
    // and the command frame lie above it).
    static constexpr int LogX = 40;
    static constexpr int LogY = 260;

    void Start(const QString &program, const QStringList &arguments)
    {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // The child goes with the benchmark, however that ends.
        m_process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
        m_process.setStandardOutputFile(QProcess::nullDevice());
        m_clock.start();
        m_process.start(program, arguments);
        m_process.waitForStarted(5000);
    }

    bool Run(const QStringList &arguments)
    {
        return QProcess::execute(QStringLiteral("xdotool"), arguments) == 0;
    }

    bool Keys(const QStringList &keys)
    {
        const QString window = QString::number(m_window);
        bool ok = Run({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
        ok = Run(QStringList{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("80")} + keys)
             && ok;
        Pause(200);
        return ok;
    }

    static bool FileIs(const QString &path, const std::string &expected)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly) || file.size() != qint64(expected.size()))
            return false;
        qint64 at = 0;
        while (at < file.size()) {
            const QByteArray piece = file.read(16 << 20);
            if (piece.isEmpty()
                || std::memcmp(piece.constData(), expected.data() + at, size_t(piece.size())) != 0)
                return false;
            at += piece.size();
        }
        return true;
    }

    QString m_workDir;
    QProcess m_process;
    QElapsedTimer m_clock;
    XProbe::WindowId m_window = 0;
    int m_saves = 0;
};
