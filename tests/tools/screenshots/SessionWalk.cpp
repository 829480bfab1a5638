/*
 * Drives an open console through one fixed session with its board: connect, ask for the status,
 * drive forward, apply settings, read them back and ask for help. It works through the window's
 * own controls, and the first three steps wait for the board's text in the receive log before
 * going on. The result is empty on success, otherwise a message for the step that failed, with the
 * window left as it stood.
 */
#include "tests/tools/screenshots/SessionWalk.h"

#include "app/Form1.h"
#include "app/receivelog/ReceiveLog.h"
#include "tests/support/FormControls.h"
#include "tests/support/TestConsole.h"

#include <QTest>

namespace {

// Searches the whole log, so a text left there by an earlier step counts at once.
bool LogShows(const Form1 &form, const char *text, int timeoutMs = 5000)
{
    return QTest::qWaitFor([&] { return Ui(form).receiveLog->Text().contains(text); }, timeoutMs);
}

// Types the command and presses Enter, as the operator does.
void Type(Form1 &form, const QString &command)
{
    Ui(form).commandEntry->setText(command);
    form.Commands().CommandEntryReaction('\r');
}

// Sets each flag both ways explicitly, so the outcome does not depend on what the board reported:
// alarm 07:30, date 24/12/26, time 12:30:00.
void FillSettingTab(const Form1 &form)
{
    for (QCheckBox *box : {Ui(form).lampFlag, Ui(form).crashFlag, Ui(form).alarmOnFlag})
        box->setChecked(true);
    for (QCheckBox *box : {Ui(form).modalityFlag, Ui(form).explorerFlag})
        box->setChecked(false);
    const QList<QPair<QLineEdit *, const char *>> fields
        = {{Ui(form).alarmHour, "07"},  {Ui(form).alarmMinute, "30"}, {Ui(form).dateDay, "24"},
           {Ui(form).dateMonth, "12"},  {Ui(form).dateYear, "26"},    {Ui(form).timeHour, "12"},
           {Ui(form).timeMinute, "30"}, {Ui(form).timeSecond, "00"}};
    for (const auto &[field, text] : fields)
        field->setText(QString::fromLatin1(text));
}

}  // namespace

QString WalkSession(TestConsole &console)
{
    Form1 &form = console.Form();
    Ui(form).connectAction->trigger();
    if (!LogShows(form, "ready\r\n"))
        return QStringLiteral("the board did not greet the console");
    Type(form, QStringLiteral("status"));
    if (!LogShows(form, "mode "))
        return QStringLiteral("the board did not answer status");

    Ui(form).tabs->setCurrentIndex(1);
    Ui(form).speedSlider->setValue(5);
    Ui(form).forwardButton->click();
    if (!LogShows(form, "Forward at speed 5\r\n"))
        return QStringLiteral("the board did not drive forward");

    Ui(form).tabs->setCurrentIndex(2);  // reads the board's settings
    FillSettingTab(form);
    Ui(form).applyButton->click();  // the message box is answered by the console's watcher
    // Checked without waiting, so the box must have been shown and answered by the time click()
    // returns.
    if (!console.boxes.Texts().contains(QStringLiteral("System has been updated!")))
        return QStringLiteral("Apply did not update the board");
    // Selecting the tab that is already current signals no change, so another tab is visited first
    // to set off the read-back.
    Ui(form).tabs->setCurrentIndex(3);
    Ui(form).tabs->setCurrentIndex(2);  // reads back what was applied

    QTest::qWait(300);
    Ui(form).commandEntry->clear();
    // The answer to this command is not waited for; a caller that needs it in the log must wait
    // itself.
    Type(form, QStringLiteral("help"));
    return {};
}
