#include "tests/support/ProcessSignals.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

// The real console as a process of its own, closed by a signal while its settings
// cannot be saved: nobody is there to click a message box, so the reason goes to
// standard error and the program ends.
class SignalCloseProcessTest : public QObject {
    Q_OBJECT
private slots:
    void UnsaveableSettingsDoNotHoldTheClose_data();
    void UnsaveableSettingsDoNotHoldTheClose();
};

void SignalCloseProcessTest::UnsaveableSettingsDoNotHoldTheClose_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<bool>("folderFromStart");  // else put in the file's place once loaded

    QTest::newRow("SIGTERM") << int(SIGTERM) << false;
    QTest::newRow("SIGINT") << int(SIGINT) << false;
    QTest::newRow("SIGHUP") << int(SIGHUP) << false;
    // The start-up's "Could not read the settings" box is open, or about to open.
    QTest::newRow("SIGTERM with the load's box") << int(SIGTERM) << true;
}

void SignalCloseProcessTest::UnsaveableSettingsDoNotHoldTheClose()
{
    QFETCH(int, number);
    QFETCH(bool, folderFromStart);

    QTemporaryDir workDir;
    QTemporaryDir configDir;  // a port map of its own: no port of the machine is reached
    QVERIFY(workDir.isValid() && configDir.isValid());
    const QString settings = QDir(workDir.path()).filePath(QStringLiteral("Setting.ini"));
    if (folderFromStart)
        QVERIFY(QDir().mkdir(settings));

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), configDir.path());
    env.insert(QStringLiteral("XDG_DATA_HOME"), workDir.path());
    QProcess console;
    console.setProcessEnvironment(env);
    console.setWorkingDirectory(workDir.path());
    console.start(QStringLiteral(VANTRELO_CONSOLE_PATH), {});
    QVERIFY2(console.waitForStarted(10000), qPrintable(console.errorString()));

    QTRY_VERIFY_WITH_TIMEOUT(CatchesSignal(console.processId(), number), 20000);
    if (!folderFromStart) {
        // The load has made the file; a folder in its place cannot be saved over,
        // whoever runs the test.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(settings).isFile(), 20000);
        QVERIFY(QFile::remove(settings) && QDir().mkdir(settings));
    }
    QVERIFY(::kill(pid_t(console.processId()), number) == 0);

    QVERIFY2(console.waitForFinished(20000), "the console waited for a click nobody gives");
    QCOMPARE(console.exitStatus(), QProcess::NormalExit);
    const QByteArray errors = console.readAllStandardError();
    QVERIFY2(errors.contains("Could not save the settings (Setting.ini is not a regular file)\n"),
             errors.constData());
    QVERIFY(QFileInfo(settings).isDir());
}

QTEST_GUILESS_MAIN(SignalCloseProcessTest)
#include "tst_signal_close_process.moc"
