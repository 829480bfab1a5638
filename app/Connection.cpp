// The connection reactions: Connect, Disconnect, opening on demand, and the status
// line that tells the line's state.
#include "app/Form1.h"
#include "app/InfoBox.h"
#include "device/BoardController.h"

#include <QLineEdit>
#include <QTime>

// Reads the port text anew at each call; a port text of "Comm1" gives " Comm1 : Connected",
// leading space included.
QString Form1::ConnectedStatusText() const
{
    return QStringLiteral(" ") + m_rs232->PortText() + QStringLiteral(" : Connected");
}

QString Form1::DisconnectedStatusText() const
{
    return QStringLiteral(" ") + m_rs232->PortText() + QStringLiteral(" : Disconnected");
}

void Form1::ConnectReaction()
{
    m_controller->Connect();
}

void Form1::DisconnectReaction()
{
    m_controller->Disconnect();
}

// Passes on just the code; the rest of the controller's outcome is dropped.
SerialCode Form1::EnsurePortOpen()
{
    return m_controller->EnsurePortOpen().code;
}

// Acts on Connect and Disconnect outcomes and ignores other sequences. For Connect,
// ReportStopped() is asked first, and a true result ends the report before ReportOutcome() is
// reached.
void Form1::ReportConnectionFailure(const Outcome &outcome)
{
    if (outcome.sequence == Sequence::Connect
        && ReportStopped(this, *m_controller, outcome,
                         QStringLiteral("connect to ") + m_controller->PortName()))
        return;
    if (outcome.sequence == Sequence::Connect)
        ReportOutcome(this, *m_controller, outcome,
                      {{SerialCode::PortAlreadyOpen, "The selected port is already open"},
                       {SerialCode::SettingsRefused,
                        "The system can't support one or more USART setting, comunication aborted"}});
    else if (outcome.sequence == Sequence::Disconnect)
        ReportOutcome(this, *m_controller, outcome,
                      {{SerialCode::PortAlreadyClosed, "The selected port is already closed"}});
}

// Back shares its text with Connected, and Lost with Disconnected, so the mark and the tooltip are
// what set a lost line apart.
void Form1::LineStateReaction(LineState state)
{
    const bool lost = state == LineState::Lost;
    m_lostLineMark->setVisible(lost);
    switch (state) {
        case LineState::Connected:
        case LineState::Back: m_connectionStatus->setText(ConnectedStatusText()); break;
        case LineState::Disconnected:
        case LineState::Lost: m_connectionStatus->setText(DisconnectedStatusText()); break;
    }
    // Stays empty unless the line is lost, so the calls at the end also clear the tooltip of an
    // earlier loss.
    QString tip;
    if (lost) {
        const QString awaited = m_controller->AwaitedDevice();
        // All three values go into one arg() call, which replaces the markers in a single pass: a
        // "%1" inside the loss reason or device name stays plain text. The time is when this
        // reaction runs.
        tip = QStringLiteral("The line was lost at %1 (%2). Waiting for %3 to come back: the console "
                             "then reconnects by itself; Disconnect stops waiting.")
                  .arg(QTime::currentTime().toString(QStringLiteral("HH:mm:ss")), m_controller->LossReason(),
                       awaited.isEmpty() ? QStringLiteral("its device") : awaited);
    }
    m_connectionStatus->setToolTip(tip);
    m_lostLineMark->setToolTip(tip);
}
