// The connection reactions: Connect, Disconnect, opening on demand, the status line.
#include "app/Form1.h"
#include "app/InfoBox.h"
#include "app/LineWatch.h"
#include "app/receivelog/ReceiveLog.h"
#include "device/Frames.h"
#include "device/ReceivePoll.h"
#include "serial/LineSettingsText.h"
#include "serial/PortMap.h"
#include "serial/PortProbe.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTime>

QString Form1::ConnectedStatusText() const
{
    return QStringLiteral(" ") + m_portField->currentText() + QStringLiteral(" : Connected");
}

QString Form1::DisconnectedStatusText() const
{
    return QStringLiteral(" ") + m_portField->currentText() + QStringLiteral(" : Disconnected");
}

SerialCode Form1::OpenLine()
{
    // An open port is found out by the open failing with 8005, not by asking first.
    if (m_lineSettingsRefused && !m_line.PortOpen())
        return SerialCode::SettingsRefused;
    if (const SerialCode c = m_line.SetPortOpen(true); c != SerialCode::Ok)
        return c;
    m_connectionStatus->setToolTip(QString());
    m_watch->Stop();
    return SerialCode::Ok;
}

bool Form1::ReportOpenFailure(SerialCode code)
{
    // 8005 and 8015 keep each reaction's own words; every other failed open says
    // what the port reaches and why it could not be opened.
    if (code == SerialCode::Ok || code == SerialCode::PortAlreadyOpen || code == SerialCode::SettingsRefused)
        return false;
    const int port = m_line.CommPort();
    const QString name = PortTextForNumber(port);
    InfoBox(
        this,
        QStringLiteral("Could not open %1 (%2)")
            .arg(name.isEmpty() ? QStringLiteral("port %1").arg(port) : name, OpenFailureReason(port, code)),
        QString::fromLatin1(FailureTitle));
    return true;
}

void Form1::ConnectReaction()
{
    const SerialCode code = [this] {
        if (const SerialCode c = OpenLine(); c != SerialCode::Ok) {
            if (ReportOpenFailure(c))
                return SerialCode::Ok;
            return c;
        }
        m_connectionStatus->setText(ConnectedStatusText());
        if (const SerialCode c = m_line.SetOutput(Frames::Connect); c != SerialCode::Ok)
            return c;
        m_applyButton->setEnabled(true);
        return SerialCode::Ok;
    }();
    ReportFailure(this, code,
                  {{SerialCode::PortAlreadyOpen, "The selected port is already open"},
                   {SerialCode::SettingsRefused,
                    "The system can't support one or more USART setting, comunication aborted"}});
}

void Form1::DisconnectReaction()
{
    // After a loss the console closed the line itself: Disconnect then only stops
    // waiting for the device.
    if (m_watch->IsWaiting() && !m_line.PortOpen()) {
        m_watch->Stop();
        m_connectionStatus->setToolTip(QString());
        return;
    }
    m_watch->Stop();
    const SerialCode code = [this] {
        if (const SerialCode c = m_line.SetPortOpen(false); c != SerialCode::Ok)
            return c;
        m_connectionStatus->setText(DisconnectedStatusText());
        m_applyButton->setEnabled(false);
        return SerialCode::Ok;
    }();
    ReportFailure(this, code, {{SerialCode::PortAlreadyClosed, "The selected port is already closed"}});
}

SerialCode Form1::EnsurePortOpen()
{
    if (!m_line.PortOpen()) {
        if (const SerialCode c = OpenLine(); c != SerialCode::Ok)
            return c;
    }
    m_connectionStatus->setText(ConnectedStatusText());
    return SerialCode::Ok;
}

void Form1::LineLostReaction()
{
    // What the line delivered before it went reaches the log first.
    const auto append = [this](std::string_view passed) { AppendToLog(passed); };
    while (TakeReceived(m_line, append) == PollTake::More) { }
    (void)m_line.SetPortOpen(false);
    m_connectionStatus->setText(DisconnectedStatusText());
    m_applyButton->setEnabled(false);
    const QString device = DeviceForPort(m_line.CommPort());
    m_connectionStatus->setToolTip(
        QStringLiteral("The line was lost at %1 (it hung up). The console reconnects by itself when %2 is "
                       "back; Disconnect stops waiting.")
            .arg(QTime::currentTime().toString(QStringLiteral("HH:mm:ss")),
                 device.isEmpty() ? QStringLiteral("its device") : device));
    m_watch->WaitForDevice();
}

void Form1::DeviceBackReaction()
{
    // As Connect, without a message box: a device that is not ready yet is tried
    // again at the next look.
    if (OpenLine() != SerialCode::Ok)
        return;
    m_connectionStatus->setText(ConnectedStatusText());
    if (m_line.SetOutput(Frames::Connect) == SerialCode::Ok)
        m_applyButton->setEnabled(true);
}
