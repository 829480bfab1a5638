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
// eight-character frames: nothing on the line, the field named and marked.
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
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("focused");  // index of the field that gets the focus

    const QByteArray flags = "E0050000E0051000E0052000E0053000";
    const QString updated = QStringLiteral("System has been updated!");
    QTest::newRow("two digits each: the frames as always")
        << Valid << flags + "W0730000D0102070T1230000E0001AA0" << updated << -1;
    QStringList padded = Valid;
    padded[0] = "7";
    padded[7] = " 5 ";
    QTest::newRow("single digits padded, blanks trimmed")
        << padded << flags + "W0730000D0102070T1230050E0001AA0" << updated << -1;

    const struct {
        const char *name;
        int field;
        const char *text;
        const char *rule;
    } refusals[] = {
        {"empty date and time, as after entering the tab closed", 2, "", "the day must be 01 to 31"},
        {"an alarm typed as a year", 0, "2026", "the alarm hours must be 00 to 23"},
        {"alarm hours past the day", 0, "24", "the alarm hours must be 00 to 23"},
        {"alarm minutes of letters", 1, "ab", "the alarm minutes must be 00 to 59"},
        {"day zero", 2, "00", "the day must be 01 to 31"},
        {"month thirteen", 3, "13", "the month must be 01 to 12"},
        {"year of three digits", 4, "100", "the year must be 00 to 99"},
        {"hours with a tab", 5, "1\t", "the hours must be 00 to 23"},
        {"minutes sixty", 6, "60", "the minutes must be 00 to 59"},
        {"seconds negative", 7, "-1", "the seconds must be 00 to 59"},
    };
    for (const auto &r : refusals) {
        QStringList texts = Valid;
        texts[r.field] = QString::fromLatin1(r.text);
        if (r.field == 2) {
            // The whole date and time left empty: the day is the first to fail.
            for (int i = 2; i < 8; ++i)
                texts[i] = QString::fromLatin1(r.text);
        }
        QTest::newRow(r.name) << texts << QByteArray()
                              << QStringLiteral("Could not update the system (%1)").arg(QLatin1String(r.rule))
                              << r.field;
    }
}

void ApplyRefusalTest::ApplyChecksEveryNumberField()
{
    QFETCH(QStringList, texts);
    QFETCH(QByteArray, frames);
    QFETCH(QString, message);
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

    if (frames.isEmpty())
        QCOMPARE(console.board.ReceiveAll(200), QByteArray());
    else
        QCOMPARE(console.board.Receive(int(frames.size())), frames);
    QCOMPARE(console.boxes.Texts(), QStringList{message});
    QCOMPARE(console.boxes.seen.first().title,
             frames.isEmpty() ? QStringLiteral("Problemi") : QStringLiteral("Vantrelo"));
    QCOMPARE(Ui(form).applyButton->isEnabled(), frames.isEmpty());
    if (focused >= 0) {
        QCOMPARE(form.focusWidget(), fields[focused]);  // the window's focus, active or not
        QCOMPARE(fields[focused]->toolTip(), message.mid(29, message.size() - 30));
        QVERIFY(!fields[focused]->styleSheet().isEmpty());
    }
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
