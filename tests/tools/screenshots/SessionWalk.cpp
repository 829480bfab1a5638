#include "tests/tools/screenshots/SessionWalk.h"

#include "app/Form1.h"
#include "app/receivelog/ReceiveLog.h"
#include "tests/support/FormControls.h"
#include "tests/support/TestConsole.h"

#include <QTest>

namespace {

bool LogShows(const Form1 &form, const char *text, int timeoutMs = 5000)
{
    return QTest::qWaitFor([&] { return Ui(form).Text5->Text().contains(text); }, timeoutMs);
}

// Types the command and presses Enter, as the operator does.
void Type(Form1 &form, const QString &command)
{
    Ui(form).Text1->setText(command);
    form.Commands().CommandEntryReaction('\r');
}

void FillSettingTab(const Form1 &form)
{
    for (QCheckBox *box : {Ui(form).Check2, Ui(form).Check4, Ui(form).Check5})
        box->setChecked(true);
    for (QCheckBox *box : {Ui(form).Check3, Ui(form).Check1})
        box->setChecked(false);
    const QList<QPair<QLineEdit *, const char *>> fields = {
        {Ui(form).Text12, "07"}, {Ui(form).Text13, "30"}, {Ui(form).Text6, "24"},  {Ui(form).Text7, "12"},
        {Ui(form).Text8, "26"},  {Ui(form).Text9, "12"},  {Ui(form).Text10, "30"}, {Ui(form).Text11, "00"}};
    for (const auto &[field, text] : fields)
        field->setText(QString::fromLatin1(text));
}

}  // namespace

QString WalkSession(TestConsole &console)
{
    Form1 &form = console.Form();
    Ui(form).Connect->trigger();
    if (!LogShows(form, "ready\r\n"))
        return QStringLiteral("the board did not greet the console");
    Type(form, QStringLiteral("status"));
    if (!LogShows(form, "mode "))
        return QStringLiteral("the board did not answer status");

    Ui(form).SSTab1->setCurrentIndex(1);
    Ui(form).Slider1->setValue(5);
    Ui(form).Command2->click();
    if (!LogShows(form, "Forward at speed 5\r\n"))
        return QStringLiteral("the board did not drive forward");

    Ui(form).SSTab1->setCurrentIndex(2);  // reads the board's settings
    FillSettingTab(form);
    Ui(form).Command1->click();  // the message box is answered by the console's watcher
    if (!console.boxes.Texts().contains(QStringLiteral("System has been updated!")))
        return QStringLiteral("Apply did not update the board");
    Ui(form).SSTab1->setCurrentIndex(3);
    Ui(form).SSTab1->setCurrentIndex(2);  // reads back what was applied

    QTest::qWait(300);
    Ui(form).Text1->clear();
    Type(form, QStringLiteral("help"));
    return {};
}
