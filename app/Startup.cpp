#include "app/Startup.h"

#include "app/Form1.h"
#include "settings/SettingsFile.h"

#include <QLineEdit>
#include <QTabWidget>

Form1 *StartConsole()
{
    auto *form = new Form1;
    form->setAttribute(Qt::WA_DeleteOnClose);
    LoadSettings(*form);
    form->SSTab1->setCurrentIndex(0);
    // The caret waits in the command entry; activation confirms it.
    form->Text1->setFocus();
    form->show();
    form->activateWindow();
    return form;
}
