#pragma once

#include "tests/support/InfoBoxWatcher.h"
#include "tests/support/PortLinks.h"
#include "tests/support/PtyPeer.h"

#include <QByteArray>
#include <QPointer>
#include <QString>
#include <QTemporaryDir>

class Form1;

// The real console started for one test: a working directory of its own (holding
// "Setting.ini" when the test gives its bytes), a pseudo-terminal board linked as
// com1, a watcher that answers message boxes, and the main window as start-up
// leaves it. Destroying it closes the window the way the operator would.
class TestConsole {
public:
    // Later: the window starts only at start(), so that a test can prepare the
    // working directory first (a folder or an unreadable file as "Setting.ini").
    enum class Start { Now, Later };
    explicit TestConsole(const QByteArray &settingsFile = {}, Start when = Start::Now);
    ~TestConsole();
    TestConsole(const TestConsole &) = delete;
    TestConsole &operator=(const TestConsole &) = delete;

    Form1 &Form() const { return *m_form; }
    bool IsOpen() const { return !m_form.isNull(); }

    // Runs the event loop, the receive poll with it, for a span of `ms`: for checks
    // that nothing arrives or changes meanwhile. What is to happen is waited for
    // (QTRY_*), not given a span.
    void RunFor(int ms = 50);
    // Sets the line's baud text and the delay factor text, as the operator would.
    void SetLine(const QString &baud, const QString &delay);
    // Closes the main window (the settings are saved).
    void Close();
    // Starts the window in the working directory (when none is open).
    void Launch();
    // Closes the window and starts it again in the same working directory.
    void Restart();
    QString WorkingDirectory() const { return m_workDir.path(); }

    QTemporaryDir m_workDir;
    PortLinks links;
    PtyPeer board;
    InfoBoxWatcher boxes;

private:
    QString m_previousDir;
    QPointer<Form1> m_form;
};
