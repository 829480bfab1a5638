/*
 * Keeps operator input away from the whole application while a sequence runs. The controller's
 * start and finish signals call Hold, which installs or removes this object as the application's
 * event filter; eventFilter then drops what IsOperatorInput picks out and turns an Esc press into
 * a stop request.
 */
#include "app/SequenceHold.h"

#include "device/BoardController.h"

#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>

namespace {

// What the operator does, as the toolkit delivers it. Moves and hovering are let
// through: they change nothing but a highlight.
bool IsOperatorInput(QEvent::Type type)
{
    switch (type) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::NonClientAreaMouseButtonPress:
        case QEvent::NonClientAreaMouseButtonRelease:
        case QEvent::NonClientAreaMouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::InputMethod:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TouchCancel:
        case QEvent::TabletPress:
        case QEvent::TabletRelease:
        case QEvent::TabletMove:
        case QEvent::NativeGesture:
        case QEvent::Gesture:
        case QEvent::ContextMenu:
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop: return true;
        default: return false;
    }
}

}  // namespace

SequenceHold::SequenceHold(BoardController &controller, QObject *parent)
    : QObject(parent),
      m_controller(controller)
{
    connect(&controller, &BoardController::SequenceStarted, this, [this] { Hold(true); });
    connect(&controller, &BoardController::SequenceFinished, this, [this] { Hold(false); });
}

// Covers destruction in the middle of a sequence.
SequenceHold::~SequenceHold()
{
    Hold(false);
}

// Holds are not counted: a second start while holding changes nothing, and a single finish
// releases the input. Without an application object there is nothing to filter, so m_holding stays
// as it is.
void SequenceHold::Hold(bool hold)
{
    if (hold == m_holding || !QCoreApplication::instance())
        return;
    m_holding = hold;
    if (hold)
        QCoreApplication::instance()->installEventFilter(this);
    else
        QCoreApplication::instance()->removeEventFilter(this);
}

bool SequenceHold::eventFilter(QObject *watched, QEvent *event)
{
    if (!m_holding || !IsOperatorInput(event->type()))
        return QObject::eventFilter(watched, event);
    // Esc stops the sequence between two frames; like every other key it goes
    // no further.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape
        && !static_cast<QKeyEvent *>(event)->isAutoRepeat())
        m_controller.Stop();
    // Returning true alone is not enough: Qt offers an unaccepted key or wheel event to the parent
    // widget next, and it would pass through here again. An accepted ShortcutOverride also makes
    // Qt deliver the key as a KeyPress, where Esc is looked for, and not as a shortcut.
    event->accept();
    return true;
}
