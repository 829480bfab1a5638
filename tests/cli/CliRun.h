#pragma once

#include "tests/support/SimulatedBoard.h"

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>

// vantrelo-cli as a process: what it printed and how it ended.
struct CliResult {
    bool finished = false;
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Runs the tool to its end with the arguments, in `workingDirectory`, with the
// test's environment (so its private port links).
// `prepare` may set the process up further before it starts.
CliResult RunCli(const QStringList &arguments, const QString &workingDirectory,
                 const std::function<void(QProcess &)> &prepare = {});

// When the tests run as root, makes the process drop to the unprivileged user
// "nobody" before it runs, so that file permissions hold for it. Returns false when
// the tests do not run as root.
bool RunAsNobodyWhenRoot(QProcess &process);
// Whether the unprivileged user can reach the tool where it was built (a build
// folder under a private home cannot be).
bool NobodyCanRunTheTool();

// Starts the tool without waiting: its standard output goes to `outputFile`, so
// that a flood never waits for the test to read it.
void StartCli(QProcess &process, const QStringList &arguments, const QString &workingDirectory,
              const QString &outputFile);

// The line the tests use: fast, so that factor 1 gives short pauses.
inline const QStringList FastLine{QStringLiteral("--line"), QStringLiteral("115200,N,8,1"),
                                  QStringLiteral("--delay"), QStringLiteral("1")};
