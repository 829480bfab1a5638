/*
 * Shows a running sequence as text on a label laid over the status line. The controller's start
 * and progress signals pass through SequenceProgressText, and the finish signal hides the label.
 */
#include "app/SequenceProgress.h"

#include "device/ApplyFrames.h"
#include "device/BoardController.h"
#include "device/ReadBack.h"

#include <QLabel>

#include <algorithm>

// For Apply, `sent` runs on from the written frames into the queries that check them.
// ApplyFrameCount + 3 sent, of a larger total, reads as 3 checked; with no larger total the text
// stays at "Writing". The std::min calls keep the count from passing the number of queries.
QString SequenceProgressText(Sequence sequence, int sent, int frames)
{
    switch (sequence) {
        case Sequence::ReadBack:
            return QStringLiteral("Reading the board's settings: %1 of %2")
                .arg(std::min(sent, ReadBackQueryCount))
                .arg(ReadBackQueryCount);
        case Sequence::Apply:
            if (sent < ApplyFrameCount || frames <= ApplyFrameCount)
                return QStringLiteral("Writing the board's settings: %1 of %2")
                    .arg(sent)
                    .arg(ApplyFrameCount);
            return QStringLiteral("Checking the board's settings: %1 of %2")
                .arg(std::min(sent - ApplyFrameCount, ReadBackQueryCount))
                .arg(ReadBackQueryCount);
        case Sequence::DrivingEntry:
        case Sequence::Motion: return QStringLiteral("Waiting for the board to move");
        default: return {};
    }
}

void ShowSequenceProgress(BoardController &controller, QWidget *statusLine)
{
    auto *label = new QLabel(statusLine);
    label->setObjectName(QStringLiteral("SequenceProgress"));
    label->setAutoFillBackground(true);
    label->setBackgroundRole(QPalette::Base);
    label->setIndent(3);
    label->setToolTip(QStringLiteral("Esc stops it between two frames"));
    label->hide();
    // No layout manages the label, so its size is taken from the status line anew at each step. An
    // empty text leaves the label as it is.
    const auto show = [label, statusLine](const QString &text) {
        if (text.isEmpty())
            return;
        label->setGeometry(statusLine->rect());
        label->setText(text);
        label->show();
        label->raise();
    };
    // The label is the context of all three connections, so they end when it is deleted with its
    // status line. A total of 0 selects the "Writing" text for the start of Apply.
    QObject::connect(&controller, &BoardController::SequenceStarted, label,
                     [show](Sequence sequence) { show(SequenceProgressText(sequence, 0, 0)); });
    QObject::connect(&controller, &BoardController::SequenceProgress, label,
                     [show](Sequence sequence, int sent, int frames) {
                         show(SequenceProgressText(sequence, sent, frames));
                     });
    QObject::connect(&controller, &BoardController::SequenceFinished, label, [label] { label->hide(); });
}
