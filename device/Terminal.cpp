#include "device/Terminal.h"

#include "app/Form1.h"
#include "app/InfoBox.h"
#include "app/receivelog/ReceiveLog.h"
#include "serial/Latin1.h"

#include <QLineEdit>

#include <chrono>

namespace {

// Characters with codes 0 to 9 never reach the log through the poll.
bool PassesPollFilter(char c)
{
    return static_cast<unsigned char>(c) >= 10;
}

// One tick stops taking characters after this long, so that a board sending
// faster than the loop drains cannot hold the window; the rest waits in the
// component's buffer for the next tick and nothing is lost.
constexpr auto TickBudget = std::chrono::milliseconds(5);

// The tick appends everything it took in one step.
void AppendTaken(Form1 &form, const std::string &taken)
{
    if (!taken.empty())
        form.Text5->append(QByteArrayView(taken.data(), qsizetype(taken.size())));
}

} // namespace

void CommandEntryReaction(Form1 &form, int keyCode)
{
    if (keyCode != 13)
        return;
    if (!form.MSComm1.PortOpen()) {
        InfoBox(&form, QStringLiteral("You have to open a Connection!"), QString::fromLatin1(NoticeTitle));
        return;
    }
    const SerialCode code = [&form] {
        const std::string command = Latin1Bytes(form.Text1->text());
        if (!command.empty()) {
            if (const SerialCode c = form.MSComm1.SetOutput(command))
                return c;
        }
        // One read at once: at most one character that was already waiting, unfiltered.
        std::string taken;
        if (const SerialCode c = form.MSComm1.Input(taken))
            return c;
        form.Text5->append(QByteArrayView(taken.data(), qsizetype(taken.size())));
        return SerialCodes::Ok;
    }();
    ReportFailure(&form, code,
                  {{SerialCodes::PortAlreadyOpen, "The selected port is already open"},
                   {SerialCodes::SettingsRefused,
                    "The system can't support one or more setting, comunication aborted"}});
}

void ReceivePoll(Form1 &form)
{
    SerialPort &port = form.MSComm1;
    int waiting = port.InBufferCount();
    if (waiting == 0)
        return;
    std::string taken;
    taken.reserve(64 * 1024);  // one allocation covers the usual tick
    std::string character;
    const auto deadline = std::chrono::steady_clock::now() + TickBudget;
    // Characters are taken one per read until none wait. The count is asked once
    // for every batch it announces: those characters are certain to be there.
    do {
        for (int i = 0; i < waiting; ++i) {
            if (port.Input(character) != SerialCodes::Ok || character.empty())
                return AppendTaken(form, taken);
            if (PassesPollFilter(character[0]))
                taken.push_back(character[0]);
        }
        if (std::chrono::steady_clock::now() >= deadline)
            break;
    } while ((waiting = port.InBufferCount()) != 0);
    AppendTaken(form, taken);
}

void ClearLogReaction(Form1 &form)
{
    form.Text5->clear();
}
