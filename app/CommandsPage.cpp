#include "app/CommandsPage.h"

#include "app/CommandEntry.h"
#include "app/CommandHistory.h"
#include "app/InfoBox.h"
#include "app/SendControls.h"
#include "app/receivelog/ReceiveLog.h"
#include "device/BoardController.h"
#include "serial/Latin1.h"

#include <QGroupBox>
#include <QKeyEvent>

namespace {

// The code of the first character a key produces, one byte per character as on
// the line: characters beyond Latin-1 become '?'.
int CharacterCode(QChar character)
{
    return character.unicode() <= 0xFF ? int(character.unicode()) : int('?');
}

}  // namespace

CommandsPage::CommandsPage(BoardController &controller, QWidget *parent) : TabPage(controller, parent)
{
    const Container frame2{MakeFrame(Area(), "Frame2", "RS232 Tx", 120, 480, 5310, 1275)};
    MakeLabel(frame2, "Label2(0)", "Command :", 240, 600, 1095, 285, BoldFont(), Colours::Red);
    m_commandEntry = MakeTextField<::CommandEntry>(frame2, "Text1", 1440, 540, 3495, 330);
    m_send = new SendControls(controller, frame2, this);

    m_receiveLog = Make<ReceiveLog>(Area(), "Text5", 120, 1860, 5295, 6315);
    SetLook(m_receiveLog, BoldFont());
    m_receiveLog->viewport()->setBackgroundRole(QPalette::Base);
    m_receiveLog->viewport()->setAutoFillBackground(true);

    m_commandEntry->installEventFilter(this);
    m_history = new CommandHistory(CommandHistory::DefaultFilePath(), this);
    m_history->Attach(m_commandEntry);

    // Everything taken from the line reaches the log exactly as taken, each line
    // stamped with when its first byte reached the component.
    connect(&m_controller, &BoardController::Received, this,
            [this](QByteArrayView bytes, const std::vector<ByteArrival> &arrivals) {
                m_receiveLog->Append(bytes, arrivals);
            });
    connect(&m_controller, &BoardController::SequenceFinished, this, &CommandsPage::ReportCommandFailure);
}

void CommandsPage::CommandEntryReaction(int keyCode)
{
    if (keyCode != 13)
        return;
    if (!m_controller.IsOpen()) {
        InfoBox(this, QStringLiteral("You have to open a Connection!"), QString::fromLatin1(NoticeTitle));
        return;
    }
    if (const std::optional<std::string> bytes = m_send->EntryBytes(m_commandEntry->text()))
        m_controller.SendCommand(*bytes);
}

void CommandsPage::ReportCommandFailure(const Outcome &outcome)
{
    if (outcome.sequence != Sequence::Command)
        return;
    const QString what = QStringLiteral("send the command");
    if (ReportStopped(this, m_controller, outcome, what))
        return;
    ReportOutcome(
        this, m_controller, outcome,
        {{SerialCode::PortAlreadyOpen, "The selected port is already open"},
         {SerialCode::SettingsRefused, "The system can't support one or more setting, comunication aborted"}},
        what);
}

void CommandsPage::ClearLogReaction()
{
    m_receiveLog->Clear();
}

void CommandsPage::Entered()
{
    m_commandEntry->setFocus(Qt::TabFocusReason);
}

bool CommandsPage::eventFilter(QObject *watched, QEvent *event)
{
    // The command entry hears every character key before the key edits the text.
    if (watched == m_commandEntry && event->type() == QEvent::KeyPress) {
        const QString text = static_cast<QKeyEvent *>(event)->text();
        if (!text.isEmpty()) {
            const int code = CharacterCode(text.front());
            // Enter on an open line sends the entry's text as it stands; that text
            // joins the history (the reaction never changes it).
            const bool sends = code == 13 && m_controller.IsOpen();
            CommandEntryReaction(code);
            if (sends)
                m_history->Record(m_commandEntry->text());
        }
    }
    return TabPage::eventFilter(watched, event);
}
