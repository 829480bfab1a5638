/*
 * Shows four modem status lines as marks and refreshes them from a timer while the line is open.
 * LineStateReaction starts and stops the timer; Poll reads the status, keeps it in m_shown and
 * shows the marks, or hides them when the read fails.
 */
#include "app/ModemStatusView.h"

#include "app/Controls.h"
#include "device/BoardController.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>

namespace {

QLabel *MakeMark(QWidget *parent, QHBoxLayout *row, const char *name)
{
    auto *mark = new QLabel(QString::fromLatin1(name), parent);
    mark->setObjectName(QString::fromLatin1(name));
    SetLook(mark, BoldFont(), Colours::DarkRed);
    row->addWidget(mark);
    return mark;
}

void ShowMark(QLabel *mark, bool up)
{
    // Up and down differ only in the enabled state: Qt draws a disabled label greyed.
    mark->setEnabled(up);
    mark->setToolTip(mark->text() + (up ? QStringLiteral(" up") : QStringLiteral(" down")));
}

}  // namespace

ModemStatusView::ModemStatusView(BoardController &controller, QWidget *parent)
    : QWidget(parent),
      m_controller(controller)
{
    setObjectName(QStringLiteral("ModemStatus"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 4, 0);
    row->setSpacing(6);
    m_cts = MakeMark(this, row, "CTS");
    m_dsr = MakeMark(this, row, "DSR");
    m_dcd = MakeMark(this, row, "DCD");
    m_ri = MakeMark(this, row, "RI");
    // Hidden until the first read that succeeds.
    setVisible(false);

    m_timer = new QTimer(this);
    m_timer->setInterval(PollMs);
    connect(m_timer, &QTimer::timeout, this, &ModemStatusView::Poll);
    connect(&m_controller, &BoardController::LineStateChanged, this, &ModemStatusView::LineStateReaction);
}

bool ModemStatusView::Polling() const
{
    return m_timer->isActive();
}

void ModemStatusView::LineStateReaction(LineState state)
{
    const bool open = (state == LineState::Connected || state == LineState::Back) && m_controller.IsOpen();
    // A line without modem lines is not asked at all: its marks stay hidden.
    if (!open || m_controller.MSComm1().ModemLinesAvailable() != SerialCode::Ok) {
        m_timer->stop();
        setVisible(false);
        return;
    }
    // A repeated open state leaves a running timer alone. On a fresh start the first read is made
    // at once instead of one interval later.
    if (!m_timer->isActive()) {
        m_timer->start();
        Poll();
    }
}

void ModemStatusView::Poll()
{
    ModemStatus status;
    // A failed read hides the marks but leaves the timer running, so a later good read brings them
    // back.
    if (!m_controller.IsOpen() || m_controller.MSComm1().ReadModemStatus(status) != SerialCode::Ok) {
        setVisible(false);
        return;
    }
    m_shown = status;
    ShowMark(m_cts, status.cts);
    ShowMark(m_dsr, status.dsr);
    ShowMark(m_dcd, status.dcd);
    ShowMark(m_ri, status.ri);
    setVisible(true);
}
