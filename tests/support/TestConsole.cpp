/*
 * Prepares the surroundings of the console before its window exists: working directory, data
 * folder, settings file and the com1 link, in that order. Launch and Close may be repeated, since
 * the window pointer turns null once the window is deleted.
 */
#include "tests/support/TestConsole.h"

#include "app/Form1.h"
#include "app/Startup.h"
#include "tests/support/FormControls.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTest>

TestConsole::TestConsole(const QByteArray &settingsFile, Start when)
{
    m_previousDir = QDir::currentPath();
    QDir::setCurrent(m_workDir.path());
    // The command history lives in the user's data folder: keep it in the test's own.
    qputenv("XDG_DATA_HOME", m_workDir.path().toLocal8Bit());
    // A null array writes no file, while an empty but non-null one makes an empty "Setting.ini".
    if (!settingsFile.isNull()) {
        QFile file(QStringLiteral("Setting.ini"));
        if (file.open(QIODevice::WriteOnly))
            file.write(settingsFile);
    }
    links.Link(1, board.DevicePath());
    if (when == Start::Now)
        Launch();
}

void TestConsole::Launch()
{
    if (!m_form)
        m_form = StartConsole();
}

void TestConsole::Restart()
{
    Close();
    Launch();
}

TestConsole::~TestConsole()
{
    // Closing saves the settings, so it must come before the working directory is switched back.
    Close();
    QDir::setCurrent(m_previousDir);
}

void TestConsole::RunFor(int ms)
{
    QTest::qWait(ms);
}

void TestConsole::SetLine(const QString &baud, const QString &delay)
{
    Ui(*m_form).baudField->setEditText(baud);
    Ui(*m_form).delayField->setText(delay);
}

void TestConsole::Close()
{
    if (!m_form)
        return;
    m_form->close();
    // The window deletes itself on close; let the deferred delete run.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}
