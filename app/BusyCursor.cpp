/*
 * Shows a wait cursor during pausing sequences. Qt stacks override cursors, so the same
 * SequencePauses() test guards both the push and the pop, or one would be left over.
 */
#include "app/BusyCursor.h"

#include "device/BoardController.h"

#include <QCursor>
#include <QGuiApplication>

void ShowBusyDuringPauses(BoardController &controller, QObject *context)
{
    QObject::connect(&controller, &BoardController::SequenceStarted, context, [](Sequence sequence) {
        if (SequencePauses(sequence))
            QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    });
    QObject::connect(&controller, &BoardController::SequenceFinished, context, [](const Outcome &outcome) {
        if (SequencePauses(outcome.sequence))
            QGuiApplication::restoreOverrideCursor();
    });
}
