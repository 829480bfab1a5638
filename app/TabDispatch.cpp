#include "app/TabDispatch.h"

#include "app/Form1.h"
#include "device/MotionControl.h"
#include "device/SettingsReadBack.h"

#include <QLineEdit>
#include <QTabWidget>

void TabSelectReaction(Form1 &form, int index)
{
    // The reactions below may hold the thread for a while; the page that has just
    // become current is drawn first, so that the operator sees where they are.
    form.SSTab1->repaint();
    switch (index) {
    case 0:
        form.Text1->setFocus(Qt::TabFocusReason);
        break;
    case 1:
        DrivingTabEntry(form);
        break;
    case 2:
        SettingsReadBack(form);
        break;
    default:  // "RS232" has nothing to do
        break;
    }
}
