#pragma once

#include "app/TabPage.h"

class CommandHistory;
class QLineEdit;
class ReceiveLog;
class SendControls;
struct Outcome;

// The "Commands" tab: a plain terminal on the line. The command entry Text1 sends
// its text on Enter, as typed unless the send options add to it; the receive log
// Text5 shows everything the board sends, as the controller takes it from the line.
class CommandsPage : public TabPage {
    Q_OBJECT
public:
    explicit CommandsPage(BoardController &controller, QWidget *parent = nullptr);

    // For a key with character code keyCode in the command entry: Enter sends.
    void CommandEntryReaction(int keyCode);
    void ClearLogReaction();

    // Coming to the tab puts the caret in the command entry.
    void Entered() override;

    QLineEdit *CommandEntry() const { return m_commandEntry; }
    ReceiveLog *Log() const { return m_receiveLog; }
    SendControls &Send() const { return *m_send; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;  // key presses of the entry

private:
    void ReportCommandFailure(const Outcome &outcome);

    QLineEdit *m_commandEntry = nullptr;
    ReceiveLog *m_receiveLog = nullptr;
    // The commands sent before, walked with Up and Down in the command entry.
    CommandHistory *m_history = nullptr;
    // The send options and Send File beside the entry.
    SendControls *m_send = nullptr;
};
