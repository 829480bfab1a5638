/*
 * Polls every 5 ms for an active modal message box, notes what it shows and accepts it, so the
 * code waiting on the box goes on.
 */
#include "tests/support/InfoBoxWatcher.h"

#include <QApplication>
#include <QMessageBox>

InfoBoxWatcher::InfoBoxWatcher()
{
    // Modal boxes run their own event loop, in which this timer keeps firing.
    connect(&m_timer, &QTimer::timeout, this, &InfoBoxWatcher::Check);
    m_timer.start(5);
}

void InfoBoxWatcher::Check()
{
    auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
    if (!box || !box->isVisible())
        return;
    // Recorded first, because accepting closes the box.
    seen.append({box->windowTitle(), box->text(), box->icon() == QMessageBox::Information,
                 QGuiApplication::overrideCursor() != nullptr});
    box->accept();
}

QStringList InfoBoxWatcher::Texts() const
{
    QStringList out;
    for (const Seen &s : seen)
        out << s.text;
    return out;
}
