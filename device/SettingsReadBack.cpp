#include "device/SettingsReadBack.h"

#include "app/Form1.h"
#include "app/InfoBox.h"
#include "device/BusyCursor.h"
#include "device/Frames.h"
#include "device/Pacing.h"
#include "device/ReplyField.h"
#include "serial/Latin1.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

namespace {

// One query: the frame, the pause, then one read of everything waiting.
// InputLen is back at 1 on every path, as the receive poll expects.
SerialCode Query(SerialPort &port, const QString &frame, QString &reply)
{
    if (const SerialCode c = port.SetOutput(Latin1Bytes(frame)))
        return c;
    PacingDelay(port);
    if (const SerialCode c = port.SetInputLen(0))
        return c;
    std::string waiting;
    const SerialCode c = port.Input(waiting);
    (void)port.SetInputLen(1);
    reply = Latin1Text(waiting);
    return c;
}

void SetTicked(QCheckBox *box, const QString &field)
{
    box->setChecked(ReplyFlagTicked(field));
}

// Date and time replies carry their three values at places 10-9, 7-6 and 4-3
// counted from the end.
void SetThreeFields(const QString &reply, QLineEdit *first, QLineEdit *second, QLineEdit *third)
{
    third->setText(ReplyField(reply, 4, 2));
    second->setText(ReplyField(reply, 7, 2));
    first->setText(ReplyField(reply, 10, 2));
}

SerialCode ReadBackSteps(Form1 &form)
{
    SerialPort &port = form.MSComm1;
    QString reply;
    const struct {
        const char *address;
        QCheckBox *box;
    } flags[] = {{SettingAddress::LampBeep, form.Check2},
                 {SettingAddress::ModalityBeep, form.Check3},
                 {SettingAddress::CrashBeep, form.Check4},
                 {SettingAddress::Explorer, form.Check1}};
    for (const auto &flag : flags) {
        if (const SerialCode c = Query(port, SettingQueryFrame(flag.address), reply))
            return c;
        SetTicked(flag.box, ReplyField(reply, 2, 1));
    }
    if (const SerialCode c = Query(port, SettingQueryFrame(SettingAddress::AlarmLeft), reply))
        return c;
    form.Text12->setText(ReplyField(reply, 3, 2));
    if (const SerialCode c = Query(port, SettingQueryFrame(SettingAddress::AlarmRight), reply))
        return c;
    form.Text13->setText(ReplyField(reply, 3, 2));
    if (const SerialCode c = Query(port, SettingQueryFrame(SettingAddress::AlarmOn), reply))
        return c;
    SetTicked(form.Check5, ReplyField(reply, 2, 1));
    if (const SerialCode c = Query(port, QString::fromLatin1(Frames::DateQuery), reply))
        return c;
    SetThreeFields(reply, form.Text6, form.Text7, form.Text8);
    if (const SerialCode c = Query(port, QString::fromLatin1(Frames::TimeQuery), reply))
        return c;
    SetThreeFields(reply, form.Text9, form.Text10, form.Text11);
    // The end frame's answer is left to the receive poll.
    return port.SetOutput(Frames::ReadBackEnd);
}

} // namespace

void SettingsReadBack(Form1 &form)
{
    if (!form.MSComm1.PortOpen())
        return;
    const bool applyWasEnabled = form.Command1->isEnabled();
    SerialCode code;
    {
        BusyCursor busy;
        code = ReadBackSteps(form);
    }
    if (code == SerialCodes::Ok) {
        form.Command1->setEnabled(false);
        return;
    }
    // The tab now holds a mix of the board's values and earlier ones: leave Apply
    // as it was and say why the read stopped.
    form.Command1->setEnabled(applyWasEnabled);
    InfoBox(&form,
            QStringLiteral("Could not read the board's settings (%1)")
                .arg(QString::fromLatin1(SerialCodeReason(code))),
            QString::fromLatin1(FailureTitle));
}
