#include "device/Terminal.h"

#include "app/Form1.h"
#include "app/InfoBox.h"
#include "app/receivelog/ReceiveLog.h"
#include "device/ReceivePoll.h"
#include "serial/Latin1.h"

#include <QLineEdit>

namespace {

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
    AppendTaken(form, TakeReceived(form.MSComm1));
}

void ClearLogReaction(Form1 &form)
{
    form.Text5->clear();
}
