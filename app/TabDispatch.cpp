// The tab dispatch: what making a tab current does.
#include "app/Form1.h"
#include "app/TabControl.h"

#include <QLineEdit>

void Form1::TabSelectReaction(int index)
{
    // The reactions below may hold the thread for a while; the page that has just
    // become current is drawn first, so that the operator sees where they are.
    m_tabs->repaint();
    switch (index) {
        case 0: m_commandEntry->setFocus(Qt::TabFocusReason); break;
        case 1: DrivingTabEntry(); break;
        case 2: SettingsReadBack(); break;
        default:  // "RS232" has nothing to do
            break;
    }
}
