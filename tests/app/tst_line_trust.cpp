/*
 * Runs the console window against a simulated board on a pseudo-terminal and checks both sides:
 * the texts, marks and buttons the operator sees, and the bytes that reach the wire. A TestConsole
 * supplies the form, the board, the numbered links to devices and a record of the message boxes,
 * and Ui() gives access to the form's controls. Tests that need an open line start with
 * ConnectFast, which also takes the greeting off the wire. The last test starts the real program
 * as a separate process instead.
 */
#include "app/Form1.h"
#include "tests/support/FormControls.h"
#include "tests/support/ProcessSignals.h"
#include "tests/support/PtyPeer.h"
#include "tests/support/TestConsole.h"

#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTabBar>
#include <QTest>
#include <QWheelEvent>

#include <csignal>
#include <memory>
#include <thread>

namespace {

// Sets 115200 baud and delay factor 1, triggers Connect and reads the eight greeting bytes, so
// that whatever a test receives afterwards was sent after the greeting.
void ConnectFast(TestConsole &console)
{
    console.SetLine(QStringLiteral("115200"), QStringLiteral("1"));
    Ui(console.Form()).connectAction->trigger();
    QCOMPARE(console.board.Receive(8), QByteArray("X0000000"));
}

}  // namespace

// What the operator is told and what the wire sees when things go wrong: a line
// that hangs up and comes back, line texts the line cannot take, stray input.
class LineTrustTest : public QObject {
    Q_OBJECT
private slots:
    void HungUpLineClosesAndReconnects();
    void DisconnectStopsWaiting();
    void RefusedLineTextsAreMarkedAndNeverOpened_data();
    void RefusedLineTextsAreMarkedAndNeverOpened();
    void WheelOverTheTabsSwitchesNothing();
    void EntryFocusKeepsTheCommand_data();
    void EntryFocusKeepsTheCommand();
    void LongCommandIsSentWhole();
    void DelayTooltipTellsThePause();
    void SignalClosesTheWindowTheNormalWay();
};

void LineTrustTest::HungUpLineClosesAndReconnects()
{
    TestConsole console;
    Form1 &form = console.Form();
    ConnectFast(console);
    QVERIFY(console.board.Send("last words"));
    // The text must be in the log before the line drops; the later check then shows that the loss
    // leaves the log alone.
    QTRY_VERIFY(Ui(form).receiveLog->Text().endsWith("last words"));

    console.board.HangUp();
    // The form notices the loss while the event loop runs, so the status is polled for up to 3 s
    // instead of read once.
    QTRY_COMPARE_WITH_TIMEOUT(Ui(form).connectionStatus->text(), QStringLiteral(" Comm1 : Disconnected"),
                              3000);
    QVERIFY(!form.MSComm1().PortOpen());
    QVERIFY(!Ui(form).applyButton->isEnabled());
    QVERIFY(Ui(form).receiveLog->Text().endsWith("last words"));
    QVERIFY2(Ui(form).connectionStatus->toolTip().contains(QStringLiteral("reconnects")),
             qPrintable(Ui(form).connectionStatus->toolTip()));
    // A lost line is told through the status text and its tooltip; no message box may interrupt
    // the operator.
    QVERIFY(console.boxes.seen.isEmpty());

    // The adapter comes back under the same link: the console connects and greets it.
    PtyPeer back;
    // Link number 1, which was Comm1's device before the loss, now leads to the new peer, so the
    // console can find it without any action by the operator.
    QVERIFY(console.links.Link(1, back.DevicePath()));
    QTRY_COMPARE_WITH_TIMEOUT(Ui(form).connectionStatus->text(), QStringLiteral(" Comm1 : Connected"), 4000);
    QCOMPARE(back.Receive(8), QByteArray("X0000000"));
    QVERIFY(form.MSComm1().PortOpen());
    QVERIFY(Ui(form).applyButton->isEnabled());
    QCOMPARE(Ui(form).connectionStatus->toolTip(), QString());
    QVERIFY(console.boxes.seen.isEmpty());
}

void LineTrustTest::DisconnectStopsWaiting()
{
    TestConsole console;
    Form1 &form = console.Form();
    ConnectFast(console);
    console.board.HangUp();
    QTRY_COMPARE_WITH_TIMEOUT(Ui(form).connectionStatus->text(), QStringLiteral(" Comm1 : Disconnected"),
                              3000);

    // Disconnect is triggered while the line is already down: it has to end the waiting, not close
    // a port.
    Ui(form).disconnectAction->trigger();
    QVERIFY(console.boxes.seen.isEmpty());
    PtyPeer back;
    // The device is really back under the same number, so the silence checked next comes from the
    // stopped waiting and not from a missing device.
    QVERIFY(console.links.Link(1, back.DevicePath()));
    QCOMPARE(back.ReceiveAll(2500), QByteArray());  // a span of more than two looks for the device
    QVERIFY(!form.MSComm1().PortOpen());
}

void LineTrustTest::RefusedLineTextsAreMarkedAndNeverOpened_data()
{
    QTest::addColumn<QStringList>("fields");  // baud, handshaking, format, stop bits
    QTest::addColumn<QStringList>("marked");  // the marked fields

    QTest::newRow("letters for the baud rate")
        << QStringList{"abc", "None", "8", "1"} << QStringList{"baudField"};
    // 9600 is a good rate, so marks are expected on the other three fields only.
    QTest::newRow("every field wrong") << QStringList{"9600", "X", "9", "3"}
                                       << QStringList{"handshakingField", "formatField", "stopBitsField"};
    // 12345 is a well-formed number, unlike "abc", but has to be refused all the same.
    QTest::newRow("a rate the line cannot run")
        << QStringList{"12345", "None", "8", "1"} << QStringList{"baudField"};
    // Each value is on offer by itself; the combination is refused, and the mark goes to the stop
    // bits, not to the format.
    QTest::newRow("one and a half stop bits with eight data bits")
        << QStringList{"9600", "None", "8", "1.5"} << QStringList{"stopBitsField"};
}

void LineTrustTest::RefusedLineTextsAreMarkedAndNeverOpened()
{
    QFETCH(QStringList, fields);
    QFETCH(QStringList, marked);

    TestConsole console;
    Form1 &form = console.Form();
    const FormControls ui(form);
    // combos, roles and the row's fields run in parallel: index i means the same field in all
    // three.
    const QList<QComboBox *> combos{ui.baudField, ui.handshakingField, ui.formatField, ui.stopBitsField};
    const QStringList roles{"baudField", "handshakingField", "formatField", "stopBitsField"};
    for (int i = 0; i < combos.size(); ++i)
        combos[i]->setEditText(fields[i]);
    // The marks are read only after all four texts are set, since one field can be wrong because
    // of another, as 1.5 stop bits are with 8 data bits.
    for (int i = 0; i < combos.size(); ++i) {
        const bool isMarked = marked.contains(roles[i]);
        QCOMPARE(!combos[i]->styleSheet().isEmpty(), isMarked);
        QCOMPARE(!combos[i]->toolTip().isEmpty(), isMarked);
    }

    ui.connectAction->trigger();
    QCOMPARE(console.boxes.Texts(),
             QStringList{"The system can't support one or more USART setting, comunication aborted"});
    // The refusal must come before the port is opened: it stays closed and the board receives not
    // one byte.
    QVERIFY(!form.MSComm1().PortOpen());
    QCOMPARE(ui.connectionStatus->text(), QStringLiteral(" Comm1 : Disconnected"));
    QCOMPARE(console.board.ReceiveAll(100), QByteArray());

    // Fields the line can take again open it at exactly those settings.
    for (int i = 0; i < combos.size(); ++i)
        combos[i]->setEditText(QStringList{"115200", "None", "8", "1"}[i]);
    // Good texts must clear the marks as they are entered, before Connect is tried again.
    for (QComboBox *combo : combos)
        QVERIFY(combo->styleSheet().isEmpty());
    ui.connectAction->trigger();
    QCOMPARE(console.board.Receive(8), QByteArray("X0000000"));
    QCOMPARE(console.board.BaudRate(), 115200);
}

void LineTrustTest::WheelOverTheTabsSwitchesNothing()
{
    TestConsole console;
    Form1 &form = console.Form();
    QTabWidget *tabs = Ui(form).tabs;
    QTabBar *bar = tabs->tabBar();
    // The spy is attached after the form is built, so changes made during start-up are not
    // counted.
    QSignalSpy switched(tabs, &QTabWidget::currentChanged);
    // Two notches down and one up. Were each notch to move one tab, the index would go 0, 1, 2, 1
    // and end away from 0; the spy would also catch a switch that was undone.
    for (const int delta : {-120, -120, 120}) {
        const QPointF at = bar->tabRect(0).center();
        QWheelEvent wheel(at, bar->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(bar, &wheel);
    }
    QCOMPARE(tabs->currentIndex(), 0);
    QCOMPARE(switched.count(), 0);
    QVERIFY(!form.MSComm1().PortOpen());
    QCOMPARE(console.board.ReceiveAll(100), QByteArray());
}

void LineTrustTest::EntryFocusKeepsTheCommand_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("selecting the Commands tab") << "tab";
    QTest::newRow("the Tab key") << "key";
    QTest::newRow("coming back to the window") << "activation";
}

void LineTrustTest::EntryFocusKeepsTheCommand()
{
    QFETCH(QString, path);

    TestConsole console;
    Form1 &form = console.Form();
    QLineEdit *entry = Ui(form).commandEntry;
    entry->setText(QStringLiteral("status"));
    if (path == QLatin1String("tab")) {
        // The tab is left first because setting index 0 while it is current changes nothing.
        Ui(form).tabs->setCurrentIndex(3);
        Ui(form).tabs->setCurrentIndex(0);
    } else if (path == QLatin1String("key")) {
        // The line status comes just before the entry in the focus order.
        Ui(form).lineStatus->setFocus();
        QTest::keyClick(Ui(form).lineStatus, Qt::Key_Tab);
    } else {
        // The activation event is sent by hand, so the row does not depend on a window manager.
        QEvent activate(QEvent::WindowActivate);
        QApplication::sendEvent(&form, &activate);
    }
    QCOMPARE(form.focusWidget(), entry);
    // QLineEdit selects its whole text when focus arrives by the Tab key. With that selection left
    // in place, typing " all" would replace "status" instead of extending it.
    QCOMPARE(entry->selectedText(), QString());
    // 6 is the length of "status": the cursor stands behind the last letter.
    QCOMPARE(entry->cursorPosition(), 6);
    QTest::keyClicks(entry, QStringLiteral(" all"));
    QCOMPARE(entry->text(), QStringLiteral("status all"));
}

void LineTrustTest::LongCommandIsSentWhole()
{
    TestConsole console;
    Form1 &form = console.Form();
    ConnectFast(console);
    QByteArray command(40000, 'a');
    // Every hundredth byte becomes a digit: byte 0 is '0', byte 100 is '1', byte 900 is '9' and
    // byte 1000 is '0' again. Blocks that arrive out of order then show up, which a run of equal
    // letters would hide.
    for (int i = 0; i < command.size(); i += 100)
        command[i] = char('0' + (i / 100) % 10);
    Ui(form).commandEntry->setText(QString::fromLatin1(command));
    // QLineEdit cuts text at 32767 characters by default, so this proves that the entry accepts
    // more.
    QCOMPARE(Ui(form).commandEntry->text().size(), 40000);
    // More than the pseudo-terminal holds: the board reads while the console writes.
    QByteArray received;
    std::thread board([&] { received = console.board.Receive(int(command.size()), 10000); });
    QTest::keyClick(Ui(form).commandEntry, Qt::Key_Return);
    // The thread writes received, so it may be read here only after the join.
    board.join();
    QCOMPARE(received, command);
}

void LineTrustTest::DelayTooltipTellsThePause()
{
    TestConsole console;
    Form1 &form = console.Form();
    console.SetLine(QStringLiteral("9600"), QStringLiteral("1"));
    QCOMPARE(Ui(form).delayField->toolTip(),
             QStringLiteral("One pause after a command lasts 45 ms at 9600 baud (factor 1)"));
    // Editing the factor alone must renew the tooltip; no Connect happens in this test.
    Ui(form).delayField->setText(QStringLiteral("99999999"));
    QCOMPARE(
        Ui(form).delayField->toolTip(),
        QStringLiteral("One pause after a command lasts 5000 ms at 9600 baud (factor 99999999); the factor "
                       "asks for more, but a pause is capped at 5 s"));
}

void LineTrustTest::SignalClosesTheWindowTheNormalWay()
{
    // The real program in a process of its own: SIGTERM saves the settings as the
    // close box would, and the program ends normally.
    QTemporaryDir work;
    QTemporaryDir config;
    QProcess console;
    // Setting.ini is looked for in the working directory, so a temporary one keeps the run away
    // from real settings.
    console.setWorkingDirectory(work.path());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    console.setProcessEnvironment(env);
    console.start(QStringLiteral(VANTRELO_CONSOLE_PATH), {});
    QVERIFY(console.waitForStarted());
    // Until the program has installed its handler, SIGTERM would simply kill it, so the test waits
    // for the handler first.
    QTRY_VERIFY(CatchesSignal(console.processId(), SIGTERM));
    const QString settings = work.filePath(QStringLiteral("Setting.ini"));
    // The start-up load creates the file; take it away to see the close write it.
    QTRY_VERIFY(QFile::exists(settings));
    QVERIFY(QFile::remove(settings));

    ::kill(pid_t(console.processId()), SIGTERM);
    QVERIFY(console.waitForFinished(5000));
    // QProcess reports a process killed by a signal as CrashExit; NormalExit shows that the signal
    // was handled.
    QCOMPARE(console.exitStatus(), QProcess::NormalExit);
    QCOMPARE(console.exitCode(), 0);
    // QFileInfo gives size 0 for a file that does not exist, so this also proves that the close
    // wrote the file again.
    QCOMPARE(QFileInfo(settings).size(), 768);
}

QTEST_MAIN(LineTrustTest)
#include "tst_line_trust.moc"
