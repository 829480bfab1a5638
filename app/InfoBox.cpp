/*
 * Turns the outcome of a serial action into at most one modal message. Callers with a sequence
 * outcome ask ReportStopped first and go on to ReportOutcome only when it returns false.
 * ReportOutcome words the failures the caller's table lacks and leaves the listed ones to
 * ReportFailure.
 */
#include "app/InfoBox.h"

#include "device/BoardController.h"

#include <QMessageBox>

#include <algorithm>

void InfoBox(QWidget *parent, const QString &text, const QString &title)
{
    QMessageBox box(QMessageBox::Information, title, text, QMessageBox::Ok, parent);
    // Otherwise Qt guesses the format, and text that looks like markup would be rendered as such.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

void ReportFailure(QWidget *parent, SerialCode code, std::initializer_list<FailureMessage> table)
{
    for (const FailureMessage &message : table) {
        if (message.code == code) {
            InfoBox(parent, QString::fromUtf8(message.text), QString::fromLatin1(FailureTitle));
            return;
        }
    }
}

void ReportOutcome(QWidget *parent, const BoardController &controller, const Outcome &outcome,
                   std::initializer_list<FailureMessage> table, const QString &what)
{
    // 8005 and 8015 keep each reaction's own words.
    if (outcome.atOpen && outcome.code != SerialCode::PortAlreadyOpen
        && outcome.code != SerialCode::SettingsRefused) {
        InfoBox(
            parent,
            QStringLiteral("Could not open %1 (%2)").arg(controller.PortName(), controller.Reason(outcome)),
            QString::fromLatin1(FailureTitle));
        return;
    }
    // A listed code skips the general sentence, so the caller's own words win.
    const bool listed = std::any_of(table.begin(), table.end(),
                                    [&outcome](const FailureMessage &m) { return m.code == outcome.code; });
    // A failure that lost the line is told by the status line and its tooltip.
    if (!listed && !what.isEmpty() && outcome.code != SerialCode::Ok && outcome.ending == Ending::Ran
        && controller.IsOpen() && !controller.MSComm1().HungUp()) {
        InfoBox(parent, QStringLiteral("Could not %1 (%2)").arg(what, controller.Reason(outcome)),
                QString::fromLatin1(FailureTitle));
        return;
    }
    // Reached with a listed code, which shows its text, or with one that stays silent, such as Ok
    // when the table lacks it.
    ReportFailure(parent, outcome.code, table);
}

bool ReportStopped(QWidget *parent, const BoardController &controller, const Outcome &outcome,
                   const QString &what)
{
    if (outcome.ending == Ending::Ran)
        return false;
    if (outcome.ending == Ending::Stopped)
        InfoBox(parent, QStringLiteral("Could not %1 (%2)").arg(what, controller.Reason(outcome)),
                QString::fromLatin1(FailureTitle));
    // True for StoppedUntold too, although no box appeared: the main window stops a sequence that
    // way when closing.
    return true;
}
