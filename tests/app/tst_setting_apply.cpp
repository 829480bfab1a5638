#include "app/Form1.h"
#include "tests/support/FormControls.h"
#include "tests/support/ScriptedBoard.h"
#include "tests/support/TestConsole.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QHash>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <QTest>

namespace {

constexpr int SettingTab = 2;

// The tab's contents in one value: the four flags in frame order (lamp, modality,
// crash, explorer), the alarm fields and box, then the date and time fields.
struct TabContents {
    QList<bool> flags;
    QString alarmHour, alarmMinute;
    bool alarmOn = false;
    QStringList date, time;
};

void SetTab(const Form1 &form, const TabContents &tab)
{
    const QList<QCheckBox *> flagBoxes
        = {Ui(form).lampFlag, Ui(form).modalityFlag, Ui(form).crashFlag, Ui(form).explorerFlag};
    for (int i = 0; i < flagBoxes.size(); ++i)
        flagBoxes[i]->setChecked(tab.flags.value(i));
    Ui(form).alarmHour->setText(tab.alarmHour);
    Ui(form).alarmMinute->setText(tab.alarmMinute);
    Ui(form).alarmOnFlag->setChecked(tab.alarmOn);
    const QList<QLineEdit *> dateTime = {Ui(form).dateDay,  Ui(form).dateMonth,  Ui(form).dateYear,
                                         Ui(form).timeHour, Ui(form).timeMinute, Ui(form).timeSecond};
    const QStringList texts = tab.date + tab.time;
    for (int i = 0; i < dateTime.size(); ++i)
        dateTime[i]->setText(texts.value(i));
}

// Everything Apply reads, to show it is left as it was.
QStringList Snapshot(const Form1 &form)
{
    QStringList out;
    for (const QCheckBox *box : {Ui(form).explorerFlag, Ui(form).lampFlag, Ui(form).modalityFlag,
                                 Ui(form).crashFlag, Ui(form).alarmOnFlag})
        out << (box->isChecked() ? QStringLiteral("ticked") : QStringLiteral("clear"));
    for (const QLineEdit *field :
         {Ui(form).dateDay, Ui(form).dateMonth, Ui(form).dateYear, Ui(form).timeHour, Ui(form).timeMinute,
          Ui(form).timeSecond, Ui(form).alarmHour, Ui(form).alarmMinute})
        out << field->text();
    return out;
}

const TabContents EverySettingOn
    = {{true, true, true, true}, "07", "30", true, {"01", "02", "07"}, {"12", "30", "00"}};

const QByteArray ReadBackFrames
    = "C0050000C0051000C0052000C0053000C0100000C0101000C0102000d0000000t0000000C0071000";

// A board that keeps what the Apply frames write: its answers to the read-back's
// queries give back the values of those frames.
void ScriptKeeping(ScriptedBoard &board, const QByteArrayList &frames)
{
    for (int i = 0; i < 4; ++i)
        board.Reply("C005" + QByteArray::number(i) + "000", frames[i].mid(6, 1) + ";");
    const QByteArray &alarm = frames[4];
    board.Reply("C0100000", alarm.mid(1, 2) + ";");
    board.Reply("C0101000", alarm.mid(3, 2) + ";");
    board.Reply("C0102000", alarm.mid(7, 1) + ";");
    const auto three = [](const QByteArray &frame, char separator) {
        return frame.mid(1, 2) + separator + frame.mid(3, 2) + separator + frame.mid(5, 2) + ";.";
    };
    board.Reply("d0000000", three(frames[5], '/'));
    board.Reply("t0000000", three(frames[6], ':'));
}

}  // namespace

Q_DECLARE_METATYPE(TabContents)

// The Apply button: which control feeds which frame, its message, and the rules
// that enable and disable it. The frames for every kind of value are the Apply
// frames' own test.
class SettingsApplyTest : public QObject {
    Q_OBJECT
private slots:
    void WritesTheTabAsFrames_data();
    void WritesTheTabAsFrames();
    void PortClosedIgnoresTheClick();
    void WhatEnablesApply_data();
    void WhatEnablesApply();
    void ConnectEnablesDisconnectDisables();
    void LineGoesAwayDuringTheSequence();
    void UnknownValuesAreNeverWritten();
    void BoardThatKeptOtherwiseIsNoSuccess();

private:
    static void Connect(TestConsole &console);
};

void SettingsApplyTest::Connect(TestConsole &console)
{
    console.SetLine(QStringLiteral("115200"), QStringLiteral("1"));
    Ui(console.Form()).connectAction->trigger();
    QCOMPARE(console.board.Receive(8), QByteArray("X0000000"));
}

void SettingsApplyTest::WritesTheTabAsFrames_data()
{
    QTest::addColumn<TabContents>("tab");
    QTest::addColumn<QByteArrayList>("frames");

    QTest::newRow("every setting on, two digits each")
        << EverySettingOn << QByteArrayList{"E0050010", "E0051010", "E0052010", "E0053010",
                                            "W0730001", "D0102070", "T1230000", "E0001AA0"};
    QTest::newRow("one flag on: each box has its own address")
        << TabContents{{false, false, true, false}, "06", "15", false, {"31", "12", "99"}, {"23", "59", "59"}}
        << QByteArrayList{"E0050000", "E0051000", "E0052010", "E0053000",
                          "W0615000", "D3112990", "T2359590", "E0001AA0"};
    QTest::newRow("blanks trimmed, single digits padded, alarm off")
        << TabContents{{true, false, false, false}, " 7 ", "30", false, {"  1", "2  ", "07"},
                       {"1 ", "30", "00"}}
        << QByteArrayList{"E0050010", "E0051000", "E0052000", "E0053000",
                          "W0730000", "D0102070", "T0130000", "E0001AA0"};
}

void SettingsApplyTest::WritesTheTabAsFrames()
{
    QFETCH(TabContents, tab);
    QFETCH(QByteArrayList, frames);

    TestConsole console;
    Form1 &form = console.Form();
    Connect(console);
    ScriptedBoard board(console.board);
    ScriptKeeping(board, frames);
    board.Start();
    SetTab(form, tab);
    QVERIFY(Ui(form).applyButton->isEnabled());
    const QStringList before = Snapshot(form);

    Ui(form).applyButton->click();

    // The frames, then the read-back that finds the board kept them.
    QTRY_COMPARE(board.Received(), frames.join() + ReadBackFrames);
    QCOMPARE(console.boxes.seen.size(), 1);
    QCOMPARE(console.boxes.seen.first().text, QStringLiteral("System has been updated!"));
    QCOMPARE(console.boxes.seen.first().title, QStringLiteral("Vantrelo"));
    QVERIFY(console.boxes.seen.first().informationIcon);
    QVERIFY(!Ui(form).applyButton->isEnabled());
    QCOMPARE(Snapshot(form), before);
}

void SettingsApplyTest::PortClosedIgnoresTheClick()
{
    TestConsole console;
    Form1 &form = console.Form();
    console.SetLine(QStringLiteral("115200"), QStringLiteral("1"));
    SetTab(form, EverySettingOn);
    QVERIFY(Ui(form).applyButton->isEnabled());

    Ui(form).applyButton->click();

    QVERIFY(!form.MSComm1().PortOpen());
    QCOMPARE(console.board.ReceiveAll(), QByteArray());
    QVERIFY(console.boxes.seen.isEmpty());
    QVERIFY(Ui(form).applyButton->isEnabled());
}

void SettingsApplyTest::WhatEnablesApply_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<bool>("applyBefore");
    QTest::addColumn<bool>("applyAfter");

    for (const char *name :
         {"explorerFlag", "lampFlag", "modalityFlag", "crashFlag", "alarmOnFlag", "dateDay", "dateMonth",
          "dateYear", "timeHour", "timeMinute", "timeSecond", "alarmHour", "alarmMinute"})
        QTest::addRow("%s enables", name) << name << false << true;
    for (const char *name : {"delayField", "commandEntry", "baudField", "portField", "formatField",
                             "stopBitsField", "handshakingField", "speedSlider", "forwardButton"}) {
        QTest::addRow("%s leaves it disabled", name) << name << false << false;
        QTest::addRow("%s leaves it enabled", name) << name << true << true;
    }
}

// One operator edit of one control, Apply starting as the row says.
void SettingsApplyTest::WhatEnablesApply()
{
    QFETCH(QString, control);
    QFETCH(bool, applyBefore);
    QFETCH(bool, applyAfter);

    TestConsole console;
    Form1 &form = console.Form();
    console.SetLine(QStringLiteral("115200"), QStringLiteral("1"));
    Ui(form).tabs->setCurrentIndex(SettingTab);  // the port is closed: nothing is read
    Ui(form).applyButton->setEnabled(applyBefore);

    const QHash<QString, QWidget *> controls
        = {{"explorerFlag", Ui(form).explorerFlag},   {"lampFlag", Ui(form).lampFlag},
           {"modalityFlag", Ui(form).modalityFlag},   {"crashFlag", Ui(form).crashFlag},
           {"alarmOnFlag", Ui(form).alarmOnFlag},     {"commandEntry", Ui(form).commandEntry},
           {"delayField", Ui(form).delayField},       {"dateDay", Ui(form).dateDay},
           {"dateMonth", Ui(form).dateMonth},         {"dateYear", Ui(form).dateYear},
           {"timeHour", Ui(form).timeHour},           {"timeMinute", Ui(form).timeMinute},
           {"timeSecond", Ui(form).timeSecond},       {"alarmHour", Ui(form).alarmHour},
           {"alarmMinute", Ui(form).alarmMinute},     {"baudField", Ui(form).baudField},
           {"portField", Ui(form).portField},         {"formatField", Ui(form).formatField},
           {"stopBitsField", Ui(form).stopBitsField}, {"handshakingField", Ui(form).handshakingField},
           {"speedSlider", Ui(form).speedSlider},     {"forwardButton", Ui(form).forwardButton}};
    QWidget *widget = controls.value(control);
    QVERIFY2(widget, qPrintable(control));
    bool acted = true;
    if (auto *box = qobject_cast<QCheckBox *>(widget)) {
        box->click();
    } else if (auto *field = qobject_cast<QLineEdit *>(widget)) {
        QTest::keyClicks(field, QStringLiteral("2"));
    } else if (auto *combo = qobject_cast<QComboBox *>(widget)) {
        const QString text = combo->currentText();
        combo->setEditText(text + QStringLiteral("2"));
        combo->setEditText(text);
    } else if (auto *slider = qobject_cast<QSlider *>(widget)) {
        slider->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        slider->triggerAction(QAbstractSlider::SliderPageStepSub);
    } else if (auto *button = qobject_cast<QPushButton *>(widget)) {
        button->click();  // opens the port on demand and drives the board
        QVERIFY(form.MSComm1().PortOpen());
    } else {
        acted = false;
    }
    QVERIFY2(acted, qPrintable(control));

    QCOMPARE(Ui(form).applyButton->isEnabled(), applyAfter);
}

void SettingsApplyTest::ConnectEnablesDisconnectDisables()
{
    TestConsole console;
    Form1 &form = console.Form();
    QVERIFY(!Ui(form).applyButton->isEnabled());
    Connect(console);
    QVERIFY(Ui(form).applyButton->isEnabled());
    Ui(form).disconnectAction->trigger();
    QVERIFY(!Ui(form).applyButton->isEnabled());
}

// The board goes away after the second frame: the rest cannot be written, so the
// operator is not told the system was updated and Apply stays ready to try again.
void SettingsApplyTest::LineGoesAwayDuringTheSequence()
{
    TestConsole console;
    Form1 &form = console.Form();
    // A pause long enough for the board to hang up before the third frame.
    console.SetLine(QStringLiteral("115200"), QStringLiteral("3"));
    Ui(form).connectAction->trigger();
    QCOMPARE(console.board.Receive(8), QByteArray("X0000000"));
    ScriptedBoard board(console.board);
    board.HangUpAfter("E0051010");
    board.Start();
    SetTab(form, EverySettingOn);
    QVERIFY(Ui(form).applyButton->isEnabled());
    console.boxes.Reset();

    Ui(form).applyButton->click();

    QCOMPARE(board.Received(), QByteArray("E0050010E0051010"));
    QCOMPARE(console.boxes.seen.size(), 1);
    QVERIFY2(console.boxes.seen.first().text.startsWith(QStringLiteral("Could not update the system (")),
             qPrintable(console.boxes.seen.first().text));
    QCOMPARE(console.boxes.seen.first().title, QStringLiteral("Problemi"));
    // The sequence stopped early: the busy pointer is gone, also over the message.
    QVERIFY(!console.boxes.seen.first().busyPointer);
    QVERIFY(!QGuiApplication::overrideCursor());
    // The hung-up line is closed as Disconnect closes it, Apply with it.
    QTRY_COMPARE(Ui(form).connectionStatus->text(), QStringLiteral(" Comm1 : Disconnected"));
    QVERIFY(!Ui(form).applyButton->isEnabled());

    console.Close();
    QVERIFY(!console.IsOpen());
}

// A board that gave no answer to the read-back: its values are unknown, and
// Apply writes nothing until the operator has set each of them.
void SettingsApplyTest::UnknownValuesAreNeverWritten()
{
    TestConsole console;
    Form1 &form = console.Form();
    Connect(console);
    Ui(form).tabs->setCurrentIndex(SettingTab);
    QCOMPARE(console.board.Receive(80), ReadBackFrames);
    SetTab(form, EverySettingOn);  // by program: the values stay unknown
    Ui(form).lampFlag->click();  // the operator sets one
    QVERIFY(Ui(form).applyButton->isEnabled());

    Ui(form).applyButton->click();

    QCOMPARE(console.boxes.Texts(),
             QStringList{"Could not update the system (no answer from the board for the modality beep, "
                         "the crash beep, the explorer, the alarm, the alarm's ON/OFF, the date, the time)"});
    QCOMPARE(console.boxes.seen.first().title, QStringLiteral("Problemi"));
    QCOMPARE(console.board.ReceiveAll(), QByteArray());
    QVERIFY(Ui(form).applyButton->isEnabled());
}

// The board refuses the date (and its clock runs on from where it was read): no
// success is told, the message says what it kept, and the tab shows it. A date
// and time left as read are written advanced by the time since the read-back.
void SettingsApplyTest::BoardThatKeptOtherwiseIsNoSuccess()
{
    TestConsole console;
    Form1 &form = console.Form();
    Connect(console);
    ScriptedBoard board(console.board);
    ScriptKeeping(board,
                  {"E0050000", "E0051000", "E0052000", "E0053000", "W0730001", "D0101260", "T1200000"});
    board.Start();
    Ui(form).tabs->setCurrentIndex(SettingTab);
    QTRY_COMPARE(board.Received(), ReadBackFrames);
    QCOMPARE(Ui(form).timeHour->text() + Ui(form).timeMinute->text() + Ui(form).timeSecond->text(),
             QStringLiteral("120000"));
    console.RunFor(3000);
    QTest::keyClicks(Ui(form).alarmMinute, QStringLiteral("\b5"));  // 07:35
    QTest::keyClick(Ui(form).dateDay, Qt::Key_End);
    QTest::keyClicks(Ui(form).dateDay, QStringLiteral("\b\b31"));
    QTest::keyClicks(Ui(form).dateMonth, QStringLiteral("\b\b02"));  // 31/02/26

    Ui(form).applyButton->click();

    QTRY_COMPARE(board.Received().size(), 2 * ReadBackFrames.size() + 64);
    const QByteArray sent = board.Received().mid(ReadBackFrames.size());
    QCOMPARE(sent.mid(32, 16), QByteArray("W0735001D3102260"));
    // Three seconds and more since the read-back, never the time as it was read.
    const QByteArray time = sent.mid(48, 8);
    QVERIFY2(time == "T1200030" || time == "T1200040", time.constData());
    QCOMPARE(sent.mid(64), ReadBackFrames);
    QCOMPARE(console.boxes.Texts(),
             QStringList{"Could not update the system (the board kept 07:30 for the alarm; the board kept "
                         "01/01/26 for the date; the board kept 12:00:00 for the time)"});
    QCOMPARE(console.boxes.seen.first().title, QStringLiteral("Problemi"));
    QCOMPARE(Ui(form).alarmMinute->text(), QStringLiteral("30"));
    QCOMPARE(Ui(form).dateDay->text() + Ui(form).dateMonth->text(), QStringLiteral("0101"));
    QVERIFY(!Ui(form).applyButton->isEnabled());
}

QTEST_MAIN(SettingsApplyTest)
#include "tst_setting_apply.moc"
