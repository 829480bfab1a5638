// The "Commands" tab's reactions: the command entry, the receive poll, Clear.
#include "app/Form1.h"
#include "app/InfoBox.h"
#include "app/receivelog/ReceiveLog.h"
#include "device/ReceivePoll.h"
#include "device/Terminal.h"
#include "serial/Latin1.h"

#include <QLineEdit>

void Form1::CommandEntryReaction(int keyCode)
{
    if (keyCode != 13)
        return;
    if (!m_line.PortOpen()) {
        InfoBox(this, QStringLiteral("You have to open a Connection!"), QString::fromLatin1(NoticeTitle));
        return;
    }
    std::string taken;
    const SerialCode code = SendCommand(m_line, Latin1Bytes(m_commandEntry->text()), taken);
    // The one read's character goes to the log as it came, unfiltered.
    if (code == SerialCode::Ok && !taken.empty())
        AppendToLog(taken);
    ReportFailure(this, code,
                  {{SerialCode::PortAlreadyOpen, "The selected port is already open"},
                   {SerialCode::SettingsRefused,
                    "The system can't support one or more setting, comunication aborted"}});
}

PollTake Form1::ReceivePoll()
{
    // Appended piece by piece, so the line is read again in between.
    const PollTake took = TakeReceived(m_line, [this](std::string_view passed) { AppendToLog(passed); });
    // A line that hung up is closed at once, with what it delivered in the log;
    // nothing more comes until it is opened again.
    if (m_line.HungUp()) {
        LineLostReaction();
        return PollTake::Nothing;
    }
    return took;
}

void Form1::AppendToLog(std::string_view bytes)
{
    m_receiveLog->Append(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
}

void Form1::ClearLogReaction()
{
    m_receiveLog->Clear();
}
