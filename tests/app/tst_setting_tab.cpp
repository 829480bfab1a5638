#include "app/FieldMark.h"
#include "app/Form1.h"
#include "app/receivelog/ReceiveLog.h"
#include "tests/support/FormControls.h"
#include "tests/support/ScriptedBoard.h"
#include "tests/support/TestConsole.h"

#include <QAction>
#include <QCheckBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

namespace {

constexpr int SettingTab = 2;
constexpr int Rs232Tab = 3;

const QByteArrayList Queries = {"C0050000", "C0051000", "C0052000", "C0053000", "C0100000",
                                "C0101000", "C0102000", "d0000000", "t0000000"};

QByteArray EveryFrameOfOneReadBack()
{
    return Queries.join() + "C0071000";
}

QList<QCheckBox *> Boxes(const Form1 &form)
{
    return {Ui(form).explorerFlag, Ui(form).lampFlag, Ui(form).modalityFlag, Ui(form).crashFlag,
            Ui(form).alarmOnFlag};
}

// The date, time and alarm fields.
QList<QLineEdit *> Fields(const Form1 &form)
{
    return {Ui(form).dateDay,    Ui(form).dateMonth,  Ui(form).dateYear,  Ui(form).timeHour,
            Ui(form).timeMinute, Ui(form).timeSecond, Ui(form).alarmHour, Ui(form).alarmMinute};
}

QStringList FieldTexts(const Form1 &form)
{
    QStringList out;
    for (const QLineEdit *field : Fields(form))
        out << field->text();
    return out;
}

// Fills the tab with values no board reply below gives.
void FillTab(const Form1 &form, bool ticked)
{
    for (QCheckBox *box : Boxes(form))
        box->setChecked(ticked);
    for (QLineEdit *field : Fields(form))
        field->setText(QStringLiteral("zz"));
}

}  // namespace

// Bringing the "Setting" tab to the front reads the board's settings into it, with a
// scripted board on a pseudo-terminal: which field shows which reply, the tab's end
// states and messages. How replies decode is the read-back's own test.
class SettingsReadBackTest : public QObject {
    Q_OBJECT
private slots:
    void ReadsTheBoardIntoTheTab();
    void EachFlagQueryTicksItsBox_data();
    void EachFlagQueryTicksItsBox();
    void EveryReplyEmpty();
    void PortClosedDoesNothing();
    void ReEntryReplacesUnappliedEdits();
    void BoardHangsUpDuringTheSequence_data();
    void BoardHangsUpDuringTheSequence();

private:
    // Line at 115200 with a pause long enough for a reply, connected, the connect
    // frame taken off the line.
    static void Connect(TestConsole &console);
};

void SettingsReadBackTest::Connect(TestConsole &console)
{
    console.SetLine(QStringLiteral("115200"), QStringLiteral("3"));
    Ui(console.Form()).connectAction->trigger();
    QCOMPARE(console.board.Receive(8), QByteArray("X0000000"));
}

void SettingsReadBackTest::ReadsTheBoardIntoTheTab()
{
    TestConsole console;
    Form1 &form = console.Form();
    Connect(console);
    ScriptedBoard board(console.board);
    ScriptKnownSettings(board);
    board.Reply("C0071000", "done");
    board.Start();
    const QString status = Ui(form).connectionStatus->text();
    const QString lineStatus = Ui(form).lineStatus->text();

    Ui(form).tabs->setCurrentIndex(SettingTab);

    // The end frame's answer waits for the poll; the nine replies never reach the log.
    QCOMPARE(Ui(form).receiveLog->Text(), QByteArray());
    QTRY_COMPARE(board.Received(), EveryFrameOfOneReadBack());
    QTRY_COMPARE(Ui(form).receiveLog->Text(), QByteArray("done"));
    console.RunFor();  // and nothing more comes
    QCOMPARE(Ui(form).receiveLog->Text(), QByteArray("done"));

    QVERIFY(Ui(form).lampFlag->isChecked());
    QVERIFY(!Ui(form).modalityFlag->isChecked());
    QVERIFY(Ui(form).crashFlag->isChecked());
    QVERIFY(!Ui(form).explorerFlag->isChecked());
    QVERIFY(Ui(form).alarmOnFlag->isChecked());
    QCOMPARE(Ui(form).alarmHour->text(), QStringLiteral("07"));
    QCOMPARE(Ui(form).alarmMinute->text(), QStringLiteral("45"));
    QCOMPARE(Ui(form).dateDay->text(), QStringLiteral("21"));
    QCOMPARE(Ui(form).dateMonth->text(), QStringLiteral("12"));
    QCOMPARE(Ui(form).dateYear->text(), QStringLiteral("24"));
    QCOMPARE(Ui(form).timeHour->text(), QStringLiteral("08"));
    QCOMPARE(Ui(form).timeMinute->text(), QStringLiteral("30"));
    QCOMPARE(Ui(form).timeSecond->text(), QStringLiteral("15"));

    QVERIFY(!Ui(form).applyButton->isEnabled());
    QCOMPARE(form.MSComm1().InputLen(), std::int16_t(1));
    QVERIFY(form.MSComm1().PortOpen());
    QCOMPARE(Ui(form).tabs->currentIndex(), SettingTab);
    QCOMPARE(Ui(form).connectionStatus->text(), status);
    QCOMPARE(Ui(form).lineStatus->text(), lineStatus);
    QVERIFY(console.boxes.seen.isEmpty());
}

void SettingsReadBackTest::EachFlagQueryTicksItsBox_data()
{
    QTest::addColumn<QByteArray>("query");
    QTest::addColumn<QString>("box");

    QTest::newRow("lamp beep") << QByteArray("C0050000") << "lampFlag";
    QTest::newRow("modality beep") << QByteArray("C0051000") << "modalityFlag";
    QTest::newRow("crash beep") << QByteArray("C0052000") << "crashFlag";
    QTest::newRow("explorer after the alarm") << QByteArray("C0053000") << "explorerFlag";
    QTest::newRow("alarm on") << QByteArray("C0102000") << "alarmOnFlag";
}

void SettingsReadBackTest::EachFlagQueryTicksItsBox()
{
    QFETCH(QByteArray, query);
    QFETCH(QString, box);

    TestConsole console;
    Form1 &form = console.Form();
    Connect(console);
    ScriptedBoard board(console.board);
    for (const char *flagQuery : {"C0050000", "C0051000", "C0052000", "C0053000", "C0102000"})
        board.Reply(flagQuery, flagQuery == query ? "1;" : "0;");
    board.Start();

    Ui(form).tabs->setCurrentIndex(SettingTab);

    const QStringList names = {"explorerFlag", "lampFlag", "modalityFlag", "crashFlag", "alarmOnFlag"};
    const QList<QCheckBox *> boxes = Boxes(form);
    for (int i = 0; i < boxes.size(); ++i)
        QCOMPARE(boxes[i]->isChecked(), names[i] == box);
}

void SettingsReadBackTest::EveryReplyEmpty()
{
    TestConsole console;
    Form1 &form = console.Form();
    Connect(console);
    FillTab(form, true);
    QVERIFY(Ui(form).applyButton->isEnabled());

    Ui(form).tabs->setCurrentIndex(SettingTab);

    // Nothing came back: every value is unknown, never shown as "off" or a text.
    for (const QCheckBox *box : Boxes(form)) {
        QCOMPARE(box->checkState(), Qt::PartiallyChecked);
        QVERIFY2(box->toolTip().startsWith(QStringLiteral("No usable answer from the board to \"C0")),
                 qPrintable(box->toolTip()));
    }
    QCOMPARE(FieldTexts(form), QStringList(8, QString()));
    QVERIFY(FieldIsMarked(Ui(form).dateMonth));
    QCOMPARE(Ui(form).dateMonth->toolTip(),
             QStringLiteral("No usable answer from the board to \"d0000000\""));
    QVERIFY(!Ui(form).applyButton->isEnabled());
    // Set by the operator, a box takes two states again and a field loses its mark.
    Ui(form).crashFlag->click();
    QCOMPARE(Ui(form).crashFlag->checkState(), Qt::Checked);
    QVERIFY(!Ui(form).crashFlag->isTristate());
    QTest::keyClicks(Ui(form).dateMonth, QStringLiteral("12"));
    QVERIFY(!FieldIsMarked(Ui(form).dateMonth));
    QCOMPARE(form.MSComm1().InputLen(), std::int16_t(1));
    QCOMPARE(console.board.Receive(80), EveryFrameOfOneReadBack());
    QVERIFY(console.boxes.seen.isEmpty());
}

void SettingsReadBackTest::PortClosedDoesNothing()
{
    TestConsole console;
    Form1 &form = console.Form();
    console.SetLine(QStringLiteral("115200"), QStringLiteral("1"));
    FillTab(form, true);
    QVERIFY(Ui(form).applyButton->isEnabled());
    const QString status = Ui(form).connectionStatus->text();

    Ui(form).tabs->setCurrentIndex(SettingTab);

    QVERIFY(!form.MSComm1().PortOpen());
    QCOMPARE(console.board.ReceiveAll(), QByteArray());
    for (const QCheckBox *box : Boxes(form))
        QVERIFY(box->isChecked());
    QCOMPARE(FieldTexts(form), QStringList(8, QStringLiteral("zz")));
    QVERIFY(Ui(form).applyButton->isEnabled());
    QCOMPARE(Ui(form).connectionStatus->text(), status);
    QVERIFY(console.boxes.seen.isEmpty());

    // Connecting while on the tab does not read the board.
    Ui(form).connectAction->trigger();
    QCOMPARE(console.board.Receive(8), QByteArray("X0000000"));
    QCOMPARE(console.board.ReceiveAll(), QByteArray());
    QCOMPARE(FieldTexts(form), QStringList(8, QStringLiteral("zz")));
}

void SettingsReadBackTest::ReEntryReplacesUnappliedEdits()
{
    TestConsole console;
    Form1 &form = console.Form();
    Connect(console);
    ScriptedBoard board(console.board);
    board.Reply("C0051000", "1;");
    board.Reply("C0100000", "07;");
    board.Reply("d0000000", "21/12/24;.");
    board.Start();
    Ui(form).tabs->setCurrentIndex(SettingTab);
    QVERIFY(!Ui(form).applyButton->isEnabled());

    Ui(form).dateDay->clear();
    QTest::keyClicks(Ui(form).dateDay, QStringLiteral("31"));
    Ui(form).alarmHour->setText(QStringLiteral("11"));
    Ui(form).modalityFlag->click();
    QVERIFY(!Ui(form).modalityFlag->isChecked());
    QVERIFY(Ui(form).applyButton->isEnabled());

    Ui(form).tabs->setCurrentIndex(Rs232Tab);
    Ui(form).tabs->setCurrentIndex(SettingTab);

    QCOMPARE(Ui(form).dateDay->text(), QStringLiteral("21"));
    QCOMPARE(Ui(form).alarmHour->text(), QStringLiteral("07"));
    QVERIFY(Ui(form).modalityFlag->isChecked());
    QVERIFY(!Ui(form).applyButton->isEnabled());
    QTRY_COMPARE(board.Received(), EveryFrameOfOneReadBack() + EveryFrameOfOneReadBack());
}

void SettingsReadBackTest::BoardHangsUpDuringTheSequence_data()
{
    QTest::addColumn<QByteArray>("lastFrame");  // empty: gone before the tab is entered

    QTest::newRow("before the first query") << QByteArray();
    QTest::newRow("after the third query") << QByteArray("C0052000");
}

// A line that goes away mid-sequence: the console stops the read, says why and keeps
// running, with the poll's single-character reads in force again.
void SettingsReadBackTest::BoardHangsUpDuringTheSequence()
{
    QFETCH(QByteArray, lastFrame);

    TestConsole console;
    Form1 &form = console.Form();
    Connect(console);
    ScriptedBoard board(console.board);
    board.Reply("C0050000", "1;");
    board.Reply("C0051000", "1;");
    if (lastFrame.isEmpty())
        console.board.HangUp();
    else
        board.HangUpAfter(lastFrame);
    board.Start();

    Ui(form).tabs->setCurrentIndex(SettingTab);

    QCOMPARE(form.MSComm1().InputLen(), std::int16_t(1));
    QCOMPARE(console.boxes.seen.size(), 1);
    QVERIFY2(
        console.boxes.seen.first().text.startsWith(QStringLiteral("Could not read the board's settings (")),
        qPrintable(console.boxes.seen.first().text));
    QCOMPARE(console.boxes.seen.first().title, QStringLiteral("Problemi"));
    // The sequence stopped early: the busy pointer is gone, also over the message.
    QVERIFY(!console.boxes.seen.first().busyPointer);
    QVERIFY(!QGuiApplication::overrideCursor());
    if (!lastFrame.isEmpty()) {
        QVERIFY(Ui(form).lampFlag->isChecked());
        QVERIFY(Ui(form).modalityFlag->isChecked());
        QCOMPARE(board.Received(), Queries.mid(0, 3).join());
    }

    // Still alive: the tab can be left and entered again, the window closes normally.
    Ui(form).tabs->setCurrentIndex(Rs232Tab);
    console.RunFor();  // a span in which it runs on with the hung-up line
    console.Close();
    QVERIFY(!console.IsOpen());
}

QTEST_MAIN(SettingsReadBackTest)
#include "tst_setting_tab.moc"
