#include "app/Startup.h"

#include "app/Form1.h"

#include <QLineEdit>
#include <QTabWidget>

Form1 *StartConsole()
{
    auto *form = new Form1;
    form->setAttribute(Qt::WA_DeleteOnClose);
    form->LoadSettings();
    auto *tabs = form->findChild<QTabWidget *>(QStringLiteral("SSTab1"));
    tabs->setCurrentIndex(0);
    // The caret waits in the command entry; activation confirms it.
    form->findChild<QLineEdit *>(QStringLiteral("Text1"))->setFocus();
    form->show();
    form->activateWindow();
    return form;
}
