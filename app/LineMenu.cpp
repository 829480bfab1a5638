/*
 * Builds a menu that drives two modem lines and a break through the controller, and keeps its
 * items in step with the line. LineStateChanged runs LineStateReaction, which enables or disables
 * the three items together and sets the toggles' marks. A triggered toggle goes through SetLine
 * and the break item through SendBreak; both hand a failed Outcome to Report. The reaction sets
 * marks with setChecked, which emits no triggered signal, so it sends nothing to the line.
 */
#include "app/LineMenu.h"

#include "app/InfoBox.h"
#include "device/BoardController.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include <chrono>

namespace {

bool IsOpenState(LineState state)
{
    return state == LineState::Connected || state == LineState::Back;
}

}  // namespace

LineMenu::LineMenu(BoardController &controller, QMenuBar *bar, QWidget *messageParent)
    : QObject(bar),
      m_controller(controller),
      m_messageParent(messageParent)
{
    m_menu = bar->addMenu(QStringLiteral("&Line"));
    m_menu->setObjectName(QStringLiteral("Line"));
    m_menu->setToolTipsVisible(true);
    m_dtr = m_menu->addAction(QStringLiteral("&DTR"));
    m_dtr->setObjectName(QStringLiteral("DTR"));
    m_rts = m_menu->addAction(QStringLiteral("&RTS"));
    m_rts->setObjectName(QStringLiteral("RTS"));
    m_dtr->setCheckable(true);
    m_rts->setCheckable(true);
    m_menu->addSeparator();
    m_break = m_menu->addAction(QStringLiteral("Send &Break"));
    m_break->setObjectName(QStringLiteral("Break"));

    connect(m_dtr, &QAction::triggered, this, [this](bool up) { SetLine(m_dtr, up); });
    connect(m_rts, &QAction::triggered, this, [this](bool up) { SetLine(m_rts, up); });
    connect(m_break, &QAction::triggered, this, &LineMenu::SendBreak);
    connect(&m_controller, &BoardController::LineStateChanged, this, &LineMenu::LineStateReaction);
    // The signal tells changes only, so the state the line already has is fed in once here;
    // without it the items would stay enabled on a closed line.
    LineStateReaction(m_controller.IsOpen() ? LineState::Connected : LineState::Disconnected);
}

void LineMenu::LineStateReaction(LineState state)
{
    // Told again while open (each open on demand): the lines stay as the operator set them.
    const bool open = IsOpenState(state) && m_controller.IsOpen();
    if (open && m_wasOpen)
        return;
    // Set for an open line without modem lines too, so such a line is asked once per opening, not
    // at each repeat.
    m_wasOpen = open;
    if (!open) {
        Enable(false, QStringLiteral("The line is not open"));
        m_dtr->setChecked(false);
        m_rts->setChecked(false);
        return;
    }
    const SerialCode available = m_controller.MSComm1().ModemLinesAvailable();
    if (available != SerialCode::Ok) {
        Enable(false,
               QStringLiteral("Not on this line (%1)").arg(QString::fromLatin1(SerialCodeReason(available))));
        m_dtr->setChecked(false);
        m_rts->setChecked(false);
        return;
    }
    Enable(true, {});
    m_dtr->setChecked(true);
    m_rts->setChecked(false);
}

void LineMenu::Enable(bool enabled, const QString &reason)
{
    for (QAction *item : {m_dtr, m_rts, m_break}) {
        item->setEnabled(enabled);
        // text() returns a copy, so the item keeps its mnemonic: "&DTR" gives the tooltip "DTR".
        item->setToolTip(enabled ? item->text().remove(QLatin1Char('&')) : reason);
    }
}

void LineMenu::SetLine(QAction *item, bool up)
{
    // Qt has already flipped the mark when triggered arrives, so a failure has to turn it back
    // below.
    const Outcome outcome = m_controller.SetModemLine(item == m_dtr ? ModemLine::Dtr : ModemLine::Rts, up);
    if (outcome.Succeeded())
        return;
    // The mark keeps telling what the line was left at.
    item->setChecked(!up);
    Report(
        QStringLiteral("Could not set %1 %2").arg(item->text().remove(QLatin1Char('&')), up ? "on" : "off"),
        outcome);
}

void LineMenu::SendBreak()
{
    // The window runs on during the controller's call, so a second trigger could arrive before the
    // first break has ended.
    if (m_breaking)
        return;
    m_breaking = true;
    m_break->setEnabled(false);
    const Outcome outcome = m_controller.SendBreak(std::chrono::milliseconds(BreakMs));
    m_breaking = false;
    // Enabled again as the toggles are: a line closed meanwhile disabled them all.
    m_break->setEnabled(m_dtr->isEnabled());
    if (outcome.Succeeded())
        return;
    Report(outcome.done == 0 || outcome.WasStopped() ? QStringLiteral("Could not send a break")
                                                     : QStringLiteral("Could not end the break"),
           outcome);
}

void LineMenu::Report(const QString &what, const Outcome &outcome)
{
    // A closing window stopped it: nothing to say.
    if (outcome.ending == Ending::StoppedUntold)
        return;
    // Both texts go in through one arg call, so a "%2" inside the first is not filled with the
    // second.
    InfoBox(m_messageParent, QStringLiteral("%1 (%2)").arg(what, m_controller.Reason(outcome)),
            QString::fromLatin1(FailureTitle));
}
