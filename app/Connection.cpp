// The connection reactions: Connect, Disconnect, opening on demand, and the status
// line that tells the line's state.
#include "app/Form1.h"
#include "app/InfoBox.h"
#include "device/BoardController.h"

#include <QLineEdit>
#include <QTime>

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

SerialCode Form1::EnsurePortOpen()
{
    return m_controller->EnsurePortOpen().code;
}

void Form1::ReportConnectionFailure(const Outcome &outcome)
{
    if (outcome.sequence == Sequence::Connect)
        ReportOutcome(this, *m_controller, outcome,
                      {{SerialCode::PortAlreadyOpen, "The selected port is already open"},
                       {SerialCode::SettingsRefused,
                        "The system can't support one or more USART setting, comunication aborted"}});
    else if (outcome.sequence == Sequence::Disconnect)
        ReportOutcome(this, *m_controller, outcome,
                      {{SerialCode::PortAlreadyClosed, "The selected port is already closed"}});
}

void Form1::LineStateReaction(LineState state)
{
    switch (state) {
        case LineState::Connected:
        case LineState::Back:
            m_connectionStatus->setText(ConnectedStatusText());
            m_connectionStatus->setToolTip(QString());
            return;
        case LineState::Disconnected:
            m_connectionStatus->setText(DisconnectedStatusText());
            m_connectionStatus->setToolTip(QString());
            return;
        case LineState::Lost: {
            m_connectionStatus->setText(DisconnectedStatusText());
            const QString device = m_controller->PortDevice();
            m_connectionStatus->setToolTip(
                QStringLiteral(
                    "The line was lost at %1 (it hung up). The console reconnects by itself when %2 "
                    "is back; Disconnect stops waiting.")
                    .arg(QTime::currentTime().toString(QStringLiteral("HH:mm:ss")),
                         device.isEmpty() ? QStringLiteral("its device") : device));
            return;
        }
    }
}
