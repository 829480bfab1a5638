#include "app/Form1.h"
#include "tests/support/FormControls.h"
#include "tests/support/TestConsole.h"

#include <QSignalBlocker>
#include <QTest>

namespace {

// The alarm, date and time fields in frame order.
QList<QLineEdit *> NumberFields(const Form1 &form)
{
    const FormControls ui(form);
    return {ui.alarmHour, ui.alarmMinute, ui.dateDay,    ui.dateMonth,
            ui.dateYear,  ui.timeHour,    ui.timeMinute, ui.timeSecond};
}

const QStringList Valid{"07", "30", "01", "02", "07", "12", "30", "00"};

}  // namespace

// Apply refuses a Setting tab whose number fields would break the board's
// eight-character frames: nothing on the line, the field named and marked. Any
// other text goes out as typed.
class ApplyRefusalTest : public QObject {
    Q_OBJECT
private slots:
    void ApplyChecksEveryNumberField_data();
    void ApplyChecksEveryNumberField();
    void TypingMarksAFieldThatWouldFail();
};

void ApplyRefusalTest::ApplyChecksEveryNumberField_data()
{
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QByteArray>("frames");  // empty: nothing may be written
    QTest::addColumn<QString>("refusal");  // empty: the frames go out
    QTest::addColumn<int>("focused");  // index of the field that gets the focus

    const QByteArray flags = "E0050000E0051000E0052000E0053000";
    const auto with = [](int field, const char *text) {
        QStringList texts = Valid;
        texts[field] = QString::fromLatin1(text);
        return texts;
    };
    QTest::newRow("two digits each: the frames as always")
        << Valid << flags + "W0730000D0102070T1230000E0001AA0" << QString() << -1;
    QStringList padded = with(0, "7");
    padded[7] = " 5 ";
    QTest::newRow("single digits padded, blanks trimmed")
        << padded << flags + "W0730000D0102070T1230050E0001AA0" << QString() << -1;
    // What the board may refuse still goes out as typed: the board judges it.
    QTest::newRow("alarm hours past the day, sent as typed")
        << with(0, "24") << flags + "W2430000D0102070T1230000E0001AA0" << QString() << -1;
    QStringList zeroDate = Valid;
    zeroDate[2] = zeroDate[3] = zeroDate[4] = "00";
    QTest::newRow("the board's own 00/00/00, sent as typed")
        << zeroDate << flags + "W0730000D0000000T1230000E0001AA0" << QString() << -1;
    QTest::newRow("letters, sent as typed")
        << with(1, "ab") << flags + "W07ab000D0102070T1230000E0001AA0" << QString() << -1;

    const struct {
        const char *name;
        int field;
        const char *text;
        const char *reason;
    } refusals[] = {
        {"empty date and time, as after entering the tab closed", 2, "", "the day field is empty"},
        {"an alarm typed as a year", 0, "2026", "the alarm hours field has more than two characters"},
        {"year of three digits", 4, "100", "the year field has more than two characters"},
        {"hours with a tab", 5, "1\t", "the hours field holds a character the board's frames cannot carry"},
        {"minutes blank inside", 6, "1 2", "the minutes field has more than two characters"},
    };
    for (const auto &r : refusals) {
        QStringList texts = with(r.field, r.text);
        if (r.field == 2) {
            // The whole date and time left empty: the day is the first to fail.
            for (int i = 2; i < 8; ++i)
                texts[i] = QString::fromLatin1(r.text);
        }
        QTest::newRow(r.name)
            << texts << QByteArray()
            << QStringLiteral("Could not update the system (%1)").arg(QLatin1String(r.reason)) << r.field;
    }
}

void ApplyRefusalTest::ApplyChecksEveryNumberField()
{
    QFETCH(QStringList, texts);
    QFETCH(QByteArray, frames);
    QFETCH(QString, refusal);
    QFETCH(int, focused);

    TestConsole console;
    Form1 &form = console.Form();
    console.SetLine(QStringLiteral("115200"), QStringLiteral("1"));
    Ui(form).connectAction->trigger();
    QCOMPARE(console.board.Receive(8), QByteArray("X0000000"));
    {
        // Show the Setting tab as the operator sees it, without its read-back.
        const QSignalBlocker quiet(Ui(form).tabs);
        Ui(form).tabs->setCurrentIndex(2);
    }
    const QList<QLineEdit *> fields = NumberFields(form);
    for (int i = 0; i < fields.size(); ++i)
        fields[i]->setText(texts[i]);

    Ui(form).applyButton->click();

    QCOMPARE(console.boxes.seen.size(), 1);
    QCOMPARE(console.boxes.seen.first().title, QStringLiteral("Problemi"));
    if (!refusal.isEmpty()) {
        QCOMPARE(console.board.ReceiveAll(200), QByteArray());
        QCOMPARE(console.boxes.Texts(), QStringList{refusal});
        QVERIFY(Ui(form).applyButton->isEnabled());
        QCOMPARE(form.focusWidget(), fields[focused]);  // the window's focus, active or not
        QCOMPARE(fields[focused]->toolTip(), refusal.mid(29, refusal.size() - 30));
        QVERIFY(!fields[focused]->styleSheet().isEmpty());
        return;
    }
    // The frames go out; this board never answers, so nothing confirms them.
    QCOMPARE(console.board.Receive(int(frames.size())), frames);
    QVERIFY2(console.boxes.seen.first().text.startsWith(
                 QStringLiteral("Could not update the system (no answer from the board for the lamp beep")),
             qPrintable(console.boxes.seen.first().text));
}

void ApplyRefusalTest::TypingMarksAFieldThatWouldFail()
{
    TestConsole console;
    QLineEdit *month = Ui(console.Form()).dateMonth;
    QTest::keyClicks(month, QStringLiteral("1"));
    QVERIFY(month->styleSheet().isEmpty());
    QTest::keyClicks(month, QStringLiteral("3"));
    QCOMPARE(month->toolTip(), QStringLiteral("the month must be 01 to 12"));
    QVERIFY(!month->styleSheet().isEmpty());
    QTest::keyClick(month, Qt::Key_Backspace);
    QVERIFY(month->styleSheet().isEmpty());
    QCOMPARE(month->toolTip(), QString());
    QVERIFY(console.boxes.seen.isEmpty());  // nothing modal while typing
}

QTEST_MAIN(ApplyRefusalTest)
#include "tst_apply_refusal.moc"
