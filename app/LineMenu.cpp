#include "app/LineMenu.h"

#include "app/InfoBox.h"
#include "device/BoardController.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>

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

    m_breakTimer = new QTimer(this);
    m_breakTimer->setSingleShot(true);
    m_breakTimer->setInterval(BreakMs);
    connect(m_breakTimer, &QTimer::timeout, this, &LineMenu::EndBreak);

    connect(m_dtr, &QAction::triggered, this, [this](bool up) { SetLine(m_dtr, up); });
    connect(m_rts, &QAction::triggered, this, [this](bool up) { SetLine(m_rts, up); });
    connect(m_break, &QAction::triggered, this, &LineMenu::SendBreak);
    connect(&m_controller, &BoardController::LineStateChanged, this, &LineMenu::LineStateReaction);
    LineStateReaction(m_controller.IsOpen() ? LineState::Connected : LineState::Disconnected);
}

bool LineMenu::BreakHeld() const
{
    return m_breakTimer->isActive();
}

void LineMenu::LineStateReaction(LineState state)
{
    // Told again while open (each open on demand): the lines stay as the operator set them.
    const bool open = IsOpenState(state) && m_controller.IsOpen();
    if (open && m_wasOpen)
        return;
    m_wasOpen = open;
    // A break still held ends with the line: a closed line holds nothing.
    m_breakTimer->stop();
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
        item->setToolTip(enabled ? item->text().remove(QLatin1Char('&')) : reason);
    }
}

void LineMenu::SetLine(QAction *item, bool up)
{
    SerialPort &line = m_controller.MSComm1();
    const SerialCode code = item == m_dtr ? line.SetDTREnable(up) : line.SetRTSEnable(up);
    if (code == SerialCode::Ok)
        return;
    // The mark keeps telling what the line was left at.
    item->setChecked(!up);
    Report(
        QStringLiteral("Could not set %1 %2").arg(item->text().remove(QLatin1Char('&')), up ? "on" : "off"),
        code);
}

void LineMenu::SendBreak()
{
    if (BreakHeld())
        return;
    const SerialCode code = m_controller.MSComm1().SetBreak(true);
    if (code != SerialCode::Ok) {
        Report(QStringLiteral("Could not send a break"), code);
        return;
    }
    // Timed from the event loop: the window keeps running while the line is held.
    m_break->setEnabled(false);
    m_breakTimer->start();
}

void LineMenu::EndBreak()
{
    // A line closed meanwhile (the window closing releases it untold) holds no break.
    if (!m_controller.IsOpen())
        return;
    const SerialCode code = m_controller.MSComm1().SetBreak(false);
    m_break->setEnabled(m_controller.IsOpen());
    if (code != SerialCode::Ok)
        Report(QStringLiteral("Could not end the break"), code);
}

void LineMenu::Report(const QString &what, SerialCode code)
{
    InfoBox(m_messageParent, QStringLiteral("%1 (%2)").arg(what, QString::fromLatin1(SerialCodeReason(code))),
            QString::fromLatin1(FailureTitle));
}
