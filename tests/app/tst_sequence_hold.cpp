#include "app/Form1.h"
#include "device/BoardController.h"
#include "tests/support/FormControls.h"
#include "tests/support/ScriptedBoard.h"
#include "tests/support/SettingsFileBytes.h"
#include "tests/support/TestConsole.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

constexpr int SettingTab = 2;

const QByteArray ReadBackFrames
    = "C0050000C0051000C0052000C0053000C0100000C0101000C0102000d0000000t0000000C0071000";

// Connected at 9600 baud with the factor given: each pause lasts factor x 45 ms.
void Connect(TestConsole &console, const QString &factor)
{
    console.SetLine(QStringLiteral("9600"), factor);
    Ui(console.Form()).connectAction->trigger();
    QCOMPARE(console.board.Receive(8), QByteArray("X0000000"));
    QCOMPARE(console.board.ReceiveAll(), QByteArray());
}

// The console connected at the factor given, with a scripted board on its line that
// answers every query with a known setting.
struct KnownBoardConsole {
    explicit KnownBoardConsole(const QString &factor) : board(console.board)
    {
        Connect(console, factor);
        ScriptKnownSettings(board);
        board.Start();
    }
    TestConsole console;
    ScriptedBoard board;
};

// Runs `action` once, `ms` after the sequence that is about to start has started:
// from inside its waits, as the operator's input or a timer would come.
void DuringTheSequence(BoardController &controller, int ms, std::function<void()> action)
{
    auto *once = new QObject(&controller);
    QObject::connect(&controller, &BoardController::SequenceStarted, once, [once, ms, action] {
        QTimer::singleShot(ms, once, [once, action] {
            action();
            once->deleteLater();
        });
    });
}

QStringList FieldTexts(const Form1 &form)
{
    QStringList texts;
    for (const QLineEdit *field :
         {Ui(form).alarmHour, Ui(form).alarmMinute, Ui(form).dateDay, Ui(form).dateMonth, Ui(form).dateYear,
          Ui(form).timeHour, Ui(form).timeMinute, Ui(form).timeSecond})
        texts << field->text();
    return texts;
}

}  // namespace

// While a sequence runs, the window's event loop runs but the operator's input
// reaches nothing; Esc and closing the window stop it between two frames.
class SequenceHoldTest : public QObject {
    Q_OBJECT
private slots:
    void EventLoopRunsThroughTheReadBack();
    void InputDuringTheSequenceIsSwallowed_data();
    void InputDuringTheSequenceIsSwallowed();
    void EscStopsTheReadBackBetweenFrames();
    void ClosingDuringTheSequenceStopsItAndSaves();
    void LinesWaitingThroughApplyKeepTheirArrival();
};

void SequenceHoldTest::EventLoopRunsThroughTheReadBack()
{
    KnownBoardConsole fixture(QStringLiteral("2"));
    TestConsole &console = fixture.console;
    ScriptedBoard &board = fixture.board;
    Form1 &form = console.Form();

    // A timer of the window's thread, and the progress beside the status line.
    int ticksWhileRunning = 0;
    QStringList progress;
    QTimer timer;
    timer.setInterval(20);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (!form.Controller().Running())
            return;
        ++ticksWhileRunning;
        const auto *label = form.findChild<QLabel *>(QStringLiteral("SequenceProgress"));
        if (label && label->isVisible() && !progress.contains(label->text()))
            progress << label->text();
    });
    timer.start();
    const QRect statusRect = Ui(form).lineStatus->geometry();

    Ui(form).tabs->setCurrentIndex(SettingTab);

    QTRY_COMPARE(board.Received(), ReadBackFrames);
    // Nine pauses of 90 ms at least: a loop that ran throughout ticked many times.
    QVERIFY2(ticksWhileRunning >= 10, qPrintable(QString::number(ticksWhileRunning)));
    QVERIFY(progress.contains(QStringLiteral("Reading the board's settings: 3 of 9")));
    QCOMPARE(Ui(form).lineStatus->geometry(), statusRect);
    QVERIFY(!form.findChild<QLabel *>(QStringLiteral("SequenceProgress"))->isVisible());
    QCOMPARE(Ui(form).alarmHour->text(), QStringLiteral("07"));
}

void SequenceHoldTest::InputDuringTheSequenceIsSwallowed_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<bool>("duringMotion");  // else during a read-back
    QTest::newRow("a click on another tab") << QStringLiteral("tab click") << false;
    QTest::newRow("the Setting menu's access key") << QStringLiteral("menu key") << false;
    QTest::newRow("a timer that drives the board") << QStringLiteral("motion from a timer") << false;
    QTest::newRow("keys on the speed slider") << QStringLiteral("slider keys") << true;
    QTest::newRow("a click on another motion button") << QStringLiteral("button click") << true;
}

// Neither while the sequence runs nor after it: nothing is queued for later.
void SequenceHoldTest::InputDuringTheSequenceIsSwallowed()
{
    QFETCH(QString, input);
    QFETCH(bool, duringMotion);
    KnownBoardConsole fixture(QStringLiteral("12"));
    TestConsole &console = fixture.console;
    ScriptedBoard &board = fixture.board;
    Form1 &form = console.Form();
    if (duringMotion) {
        Ui(form).tabs->setCurrentIndex(1);
        QTRY_COMPARE(board.Received(), QByteArray("M6000000"));
    }

    Outcome motion;
    DuringTheSequence(form.Controller(), 250, [&] {
        QTabBar *bar = Ui(form).tabs->tabBar();
        if (input == QLatin1String("tab click"))
            QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(3).center());
        else if (input == QLatin1String("menu key"))
            QTest::keyClick(&form, Qt::Key_S, Qt::AltModifier);
        else if (input == QLatin1String("motion from a timer"))
            motion = form.Controller().Drive('F', 5);
        else if (input == QLatin1String("slider keys"))
            QTest::keyClicks(Ui(form).speedSlider, QStringLiteral("++"));
        else
            QTest::mouseClick(Ui(form).backButton, Qt::LeftButton);
        if (input == QLatin1String("slider keys")) {
            QTest::keyClick(Ui(form).speedSlider, Qt::Key_Right);
            QTest::keyClick(Ui(form).speedSlider, Qt::Key_End);
        }
    });

    if (duringMotion)
        Ui(form).forwardButton->click();
    else
        Ui(form).tabs->setCurrentIndex(SettingTab);
    console.RunFor(300);

    if (duringMotion) {
        QCOMPARE(board.Received(), QByteArray("M6000000F5000000"));
        QCOMPARE(Ui(form).tabs->currentIndex(), 1);
        QCOMPARE(Ui(form).speedSlider->value(), 5);
    } else {
        QTRY_COMPARE(board.Received(), ReadBackFrames);
        QCOMPARE(Ui(form).tabs->currentIndex(), SettingTab);
        QCOMPARE(FieldTexts(form), QStringList({"07", "45", "21", "12", "24", "08", "30", "15"}));
    }
    QVERIFY(QApplication::activePopupWidget() == nullptr);
    QVERIFY(console.boxes.seen.isEmpty());
    if (input == QLatin1String("motion from a timer"))
        QCOMPARE(motion.ending, Ending::Busy);
}

void SequenceHoldTest::EscStopsTheReadBackBetweenFrames()
{
    KnownBoardConsole fixture(QStringLiteral("3"));
    TestConsole &console = fixture.console;
    ScriptedBoard &board = fixture.board;
    Form1 &form = console.Form();
    // What the tab held before: the queries not reached leave it so.
    Ui(form).explorerFlag->setChecked(true);
    Ui(form).alarmHour->setText(QStringLiteral("11"));
    Ui(form).timeSecond->setText(QStringLiteral("59"));
    const QStringList before = FieldTexts(form);

    // Esc comes while the fourth query waits for its reply.
    QObject::connect(
        &form.Controller(), &BoardController::SequenceProgress, &form, [&form](Sequence, int sent, int) {
            if (sent == 3)
                QTimer::singleShot(0, &form, [&form] { QTest::keyClick(&form, Qt::Key_Escape); });
        });

    Ui(form).tabs->setCurrentIndex(SettingTab);

    QTRY_COMPARE(console.boxes.seen.size(), 1);
    QCOMPARE(console.boxes.seen.first().text,
             QStringLiteral("Could not read the board's settings (stopped after 3 of 9)"));
    QCOMPARE(console.boxes.seen.first().title, QStringLiteral("Problemi"));
    console.RunFor(200);
    // Whole frames only: the three answered queries and the fourth, nothing after.
    QCOMPARE(board.Received(), ReadBackFrames.left(4 * 8));
    QVERIFY(Ui(form).lampFlag->isChecked());
    QVERIFY(!Ui(form).modalityFlag->isChecked());
    QVERIFY(Ui(form).crashFlag->isChecked());
    QVERIFY(Ui(form).explorerFlag->isChecked());
    QCOMPARE(FieldTexts(form), before);
    QVERIFY(!form.Controller().Running());
}

void SequenceHoldTest::ClosingDuringTheSequenceStopsItAndSaves()
{
    KnownBoardConsole fixture(QStringLiteral("7"));
    TestConsole &console = fixture.console;
    ScriptedBoard &board = fixture.board;
    Form1 &form = console.Form();
    QPointer<Form1> window(&form);
    bool runningAtClose = false;
    DuringTheSequence(form.Controller(), 400, [&] {
        runningAtClose = form.Controller().Running();
        form.close();
    });

    Ui(form).tabs->setCurrentIndex(SettingTab);

    QVERIFY(runningAtClose);
    QTRY_VERIFY(window.isNull());
    // The board has read the last frame written before the stop.
    console.RunFor(300);
    const QByteArray sent = board.Received();
    QVERIFY(!sent.isEmpty());
    QVERIFY(sent.size() < ReadBackFrames.size());
    QCOMPARE(sent, ReadBackFrames.left(sent.size()));
    QCOMPARE(sent.size() % 8, 0);
    QVERIFY(console.boxes.seen.isEmpty());
    const QByteArray file = SettingsFileBytes::settingsBytes(console.WorkingDirectory());
    QCOMPARE(SettingsFileBytes::record(file, 2), SettingsFileBytes::text("9600"));
    QCOMPARE(SettingsFileBytes::record(file, 6), SettingsRecords::EncodeInt32(7));
}

// Two bursts a second apart while Apply writes: the poll takes neither meanwhile,
// and the log stamps each with when it came, not when it was taken.
void SequenceHoldTest::LinesWaitingThroughApplyKeepTheirArrival()
{
    KnownBoardConsole fixture(QStringLiteral("7"));
    TestConsole &console = fixture.console;
    ScriptedBoard &board = fixture.board;
    Form1 &form = console.Form();
    Ui(form).tabs->setCurrentIndex(SettingTab);
    QTRY_COMPARE(board.Received(), ReadBackFrames);
    Ui(form).alarmHour->setText(QStringLiteral("08"));
    ReceiveLog *log = Ui(form).receiveLog;
    log->Clear();

    QByteArray logDuringTheWrites = "not looked at";
    DuringTheSequence(form.Controller(), 200, [&] { console.board.Send("first burst\r\n"); });
    DuringTheSequence(form.Controller(), 1200, [&] {
        console.board.Send("second burst\r\n");
        logDuringTheWrites = log->Text();
    });

    Ui(form).applyButton->click();

    QTRY_VERIFY(log->Text().contains("second burst\r\n"));
    QCOMPARE(logDuringTheWrites, QByteArray());
    const QList<QByteArray> lines = log->Text().split('\n');
    QVERIFY2(lines.size() >= 2 && lines[0] == "first burst\r" && lines[1] == "second burst\r",
             log->Text().constData());
    const qint64 apart = log->LineTimeStamp(1) - log->LineTimeStamp(0);
    QVERIFY2(apart >= 700 && apart <= 1600, qPrintable(QString::number(apart)));
}

QTEST_MAIN(SequenceHoldTest)
#include "tst_sequence_hold.moc"
