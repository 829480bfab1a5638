#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// The console's own arguments, given to the real program: --help and --version
// answer on the terminal and end it without a window (no display is set), and
// anything the toolkit does not take ends it as a usage error.
class ConsoleArgumentsTest : public QObject {
    Q_OBJECT
private slots:
    void Answers_data();
    void Answers();
};

void ConsoleArgumentsTest::Answers_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("withDisplay");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("stdoutHolds");
    QTest::addColumn<QString>("stderrHolds");

    QTest::newRow("help without a display")
        << QStringList{"--help"} << false << 0 << "Usage: vantrelo" << QString();
    QTest::newRow("short help names the port folder and the settings file")
        << QStringList{"-h"} << false << 0 << "Setting.ini" << QString();
    QTest::newRow("help after the toolkit's own option")
        << QStringList{"-platform", "offscreen", "--help"} << false << 0 << "Usage: vantrelo" << QString();
    QTest::newRow("version") << QStringList{"--version"} << false << 0 << "vantrelo " VANTRELO_VERSION "\n"
                             << QString();
    QTest::newRow("unknown option") << QStringList{"--bogus"} << true << 2 << QString()
                                    << "unknown option '--bogus'";
    QTest::newRow("stray argument") << QStringList{"Comm1"} << true << 2 << QString()
                                    << "unexpected argument 'Comm1'";
}

void ConsoleArgumentsTest::Answers()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, withDisplay);
    QFETCH(int, exitCode);
    QFETCH(QString, stdoutHolds);
    QFETCH(QString, stderrHolds);

    QTemporaryDir work;
    QProcess console;
    console.setWorkingDirectory(work.path());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    if (withDisplay)
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    else
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    console.setProcessEnvironment(env);
    console.start(QStringLiteral(VANTRELO_CONSOLE_PATH), arguments);
    QVERIFY(console.waitForFinished(10000));
    QCOMPARE(console.exitStatus(), QProcess::NormalExit);
    QCOMPARE(console.exitCode(), exitCode);
    const QString out = QString::fromLocal8Bit(console.readAllStandardOutput());
    const QString err = QString::fromLocal8Bit(console.readAllStandardError());
    QVERIFY2(out.contains(stdoutHolds), qPrintable(out));
    QVERIFY2(err.contains(stderrHolds), qPrintable(err));
    // Nothing but an answer: no settings file is created, so no window was started.
    QVERIFY(!QFile::exists(work.filePath(QStringLiteral("Setting.ini"))));
}

QTEST_GUILESS_MAIN(ConsoleArgumentsTest)
#include "tst_console_arguments.moc"
