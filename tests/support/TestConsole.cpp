#include "tests/support/TestConsole.h"

#include "app/Form1.h"
#include "tests/support/FormControls.h"
#include "app/Startup.h"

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
    if (!settingsFile.isNull()) {
        QFile file(QStringLiteral("Setting.ini"));
        if (file.open(QIODevice::WriteOnly))
            file.write(settingsFile);
    }
    links.link(1, board.devicePath());
    if (when == Start::Now)
        start();
}

void TestConsole::start()
{
    if (!m_form)
        m_form = StartConsole();
}

void TestConsole::restart()
{
    close();
    start();
}

TestConsole::~TestConsole()
{
    close();
    QDir::setCurrent(m_previousDir);
}

void TestConsole::ticks(int ms)
{
    QTest::qWait(ms);
}

void TestConsole::setLine(const QString &baud, const QString &delay)
{
    Ui(*m_form).Combo1->setEditText(baud);
    Ui(*m_form).Text4->setText(delay);
}

void TestConsole::close()
{
    if (!m_form)
        return;
    m_form->close();
    // The window deletes itself on close; let the deferred delete run.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}
