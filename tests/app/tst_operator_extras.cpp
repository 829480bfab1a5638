/*
 * Clicks the clock button and moves the speed slider on a fresh console, then reads the outcome
 * from the neighbouring fields and the tooltip. The clock result is checked against the system
 * time taken just before and just after the click.
 */
#include "app/Form1.h"
#include "tests/support/FormControls.h"
#include "tests/support/TestConsole.h"

#include <QDateTime>
#include <QTest>

// What the window offers beyond its classic controls: the clock button of the
// Setting tab and the speed slider's value.
class OperatorExtrasTest : public QObject {
    Q_OBJECT
private slots:
    void NowFillsDateAndTimeAndEnablesApply();
    void SpeedSliderShowsItsValue();
};

void OperatorExtrasTest::NowFillsDateAndTimeAndEnablesApply()
{
    TestConsole console;
    Form1 &form = console.Form();
    const FormControls ui(form);
    // Apply has to start disabled for the check at the end to show that the button enabled it.
    QVERIFY(!ui.applyButton->isEnabled());
    auto *now = form.findChild<QPushButton *>(QStringLiteral("NowButton"));
    QVERIFY(now);

    const QDateTime before = QDateTime::currentDateTime();
    now->click();
    const QDateTime after = QDateTime::currentDateTime();

    const QString date = ui.dateDay->text() + '/' + ui.dateMonth->text() + '/' + ui.dateYear->text();
    const QString time = ui.timeHour->text() + ':' + ui.timeMinute->text() + ':' + ui.timeSecond->text();
    // A two-digit year is parsed into the 1900s, so 25 becomes 1925 and the added century makes it
    // 2025.
    const QDateTime shown
        = QDateTime::fromString(date + ' ' + time, QStringLiteral("dd/MM/yy HH:mm:ss")).addYears(100);
    // The fields hold whole seconds, so the lower bound drops its milliseconds: a click at
    // 12:00:00.700 shows 12:00:00, which would otherwise count as too early.
    QVERIFY2(shown >= before.addMSecs(-before.time().msec()) && shown <= after,
             qPrintable(date + ' ' + time));
    // Single digits need their leading zero, as in 07.
    for (QLineEdit *field :
         {ui.dateDay, ui.dateMonth, ui.dateYear, ui.timeHour, ui.timeMinute, ui.timeSecond})
        QCOMPARE(field->text().size(), 2);
    QVERIFY(ui.applyButton->isEnabled());
    QVERIFY(console.boxes.seen.isEmpty());
}

void OperatorExtrasTest::SpeedSliderShowsItsValue()
{
    TestConsole console;
    QSlider *slider = Ui(console.Form()).speedSlider;
    QCOMPARE(slider->toolTip(), QStringLiteral("Speed 5"));
    slider->setValue(8);
    QCOMPARE(slider->toolTip(), QStringLiteral("Speed 8"));
}

QTEST_MAIN(OperatorExtrasTest)
#include "tst_operator_extras.moc"
