#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// The real console as a process of its own: an About box left open keeps it running
// after the main window closed, and closing the box ends it. A driver loaded into
// the unchanged program opens the box and closes the main window; the test judges
// by the process alone.
class AboutBoxProcessTest : public QObject {
    Q_OBJECT
private slots:
    void AboutBoxOutlivesTheMainWindow();
};

namespace {

// The next line the console writes on its standard output, or nothing in time.
QByteArray NextLine(QProcess &process, int timeoutMs = 10000)
{
    while (!process.canReadLine()) {
        if (!process.waitForReadyRead(timeoutMs))
            return {};
    }
    return process.readLine().trimmed();
}

}  // namespace

void AboutBoxProcessTest::AboutBoxOutlivesTheMainWindow()
{
    QTemporaryDir workDir;
    QTemporaryDir configDir;  // a port map of its own: no port of the machine is reached
    QVERIFY(workDir.isValid() && configDir.isValid());

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), configDir.path());
    env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(VANTRELO_ABOUT_DRIVER));
    // Under the sanitizers the driver is loaded ahead of their runtime.
    const QString asan = env.value(QStringLiteral("ASAN_OPTIONS"));
    env.insert(QStringLiteral("ASAN_OPTIONS"), (asan.isEmpty() ? QString() : asan + QLatin1Char(':'))
                                                   + QStringLiteral("verify_asan_link_order=0"));

    QProcess console;
    console.setProcessEnvironment(env);
    console.setWorkingDirectory(workDir.path());
    console.setProcessChannelMode(QProcess::SeparateChannels);
    console.start(QStringLiteral(VANTRELO_PATH), {});
    QVERIFY2(console.waitForStarted(10000), qPrintable(console.errorString()));

    QCOMPARE(NextLine(console), QByteArray("main window closed"));
    // The main window closed the way the operator's close does: the settings were saved.
    QTRY_COMPARE(QFileInfo(QDir(workDir.path()).filePath(QStringLiteral("Setting.ini"))).size(),
                 qint64(6 * 128));

    // Well after the main window went, the program still runs, showing the box alone.
    QVERIFY(!console.waitForFinished(1500));
    QCOMPARE(console.state(), QProcess::Running);
    console.write("state\n");
    QCOMPARE(NextLine(console), QByteArray("shown: About"));

    // Pressing OK closes the last window: the program ends, and ends well.
    console.write("ok\n");
    QVERIFY2(console.waitForFinished(10000), "the console kept running after its last window closed");
    QCOMPARE(console.exitStatus(), QProcess::NormalExit);
    QCOMPARE(console.exitCode(), 0);
}

QTEST_GUILESS_MAIN(AboutBoxProcessTest)
#include "tst_about_box_process.moc"
