#include "app/CommandEntry.h"

#include <QFocusEvent>

void CommandEntry::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    // A click places the caret itself after this.
    deselect();
    end(false);
}
