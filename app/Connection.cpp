// The connection reactions: Connect, Disconnect, opening on demand, the status line.
#include "app/Form1.h"
#include "app/InfoBox.h"
#include "device/Frames.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

QString Form1::ConnectedStatusText() const
{
    return QStringLiteral(" ") + m_portField->currentText() + QStringLiteral(" : Connected");
}

QString Form1::DisconnectedStatusText() const
{
    return QStringLiteral(" ") + m_portField->currentText() + QStringLiteral(" : Disconnected");
}

void Form1::ConnectReaction()
{
    // An open port is found out by the open failing with 8005, not by asking first.
    const SerialCode code = [this] {
        if (const SerialCode c = m_line.SetPortOpen(true))
            return c;
        m_connectionStatus->setText(ConnectedStatusText());
        if (const SerialCode c = m_line.SetOutput(Frames::Connect))
            return c;
        m_applyButton->setEnabled(true);
        return SerialCodes::Ok;
    }();
    ReportFailure(this, code,
                  {{SerialCodes::PortAlreadyOpen, "The selected port is already open"},
                   {SerialCodes::SettingsRefused,
                    "The system can't support one or more USART setting, comunication aborted"}});
}

void Form1::DisconnectReaction()
{
    const SerialCode code = [this] {
        if (const SerialCode c = m_line.SetPortOpen(false))
            return c;
        m_connectionStatus->setText(DisconnectedStatusText());
        m_applyButton->setEnabled(false);
        return SerialCodes::Ok;
    }();
    ReportFailure(this, code, {{SerialCodes::PortAlreadyClosed, "The selected port is already closed"}});
}

SerialCode Form1::EnsurePortOpen()
{
    if (!m_line.PortOpen()) {
        if (const SerialCode c = m_line.SetPortOpen(true))
            return c;
    }
    m_connectionStatus->setText(ConnectedStatusText());
    return SerialCodes::Ok;
}
