#include "app/Startup.h"

#include "app/Form1.h"
#include "app/WindowPlace.h"

#include <QLineEdit>
#include <QTabWidget>

Form1 *StartConsole()
{
    auto *form = new Form1;
    form->setAttribute(Qt::WA_DeleteOnClose);
    form->LoadSettings();
    RestoreWindowPlace(*form);
    form->Tabs()->setCurrentIndex(0);
    // The caret waits in the command entry; activation confirms it.
    form->Commands().CommandEntry()->setFocus();
    form->show();
    form->activateWindow();
    return form;
}
