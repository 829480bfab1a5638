/*
 * Writes the Setting tab to the board as eight frames, sent in order with a pause after each, and
 * tells the operator how it went. The first failing send ends the run, and Apply is disabled only
 * after a full success, until EnableApplyReaction enables it again.
 */
#include "device/SettingsApply.h"

#include "app/Form1.h"
#include "app/InfoBox.h"
#include "device/BusyCursor.h"
#include "device/Frames.h"
#include "device/Pacing.h"
#include "serial/Latin1.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QStringList>

namespace {

// Reads every control before the first frame goes out, so the whole run carries one state of the
// tab. The alarm's time and its ON/OFF share a frame.
QStringList ApplyFrames(const Form1 &form)
{
    return {SettingWriteFrame(SettingAddress::LampBeep, form.Check2->isChecked()),
            SettingWriteFrame(SettingAddress::ModalityBeep, form.Check3->isChecked()),
            SettingWriteFrame(SettingAddress::CrashBeep, form.Check4->isChecked()),
            SettingWriteFrame(SettingAddress::Explorer, form.Check1->isChecked()),
            AlarmFrame(form.Text12->text(), form.Text13->text(), form.Check5->isChecked()),
            DateFrame(form.Text6->text(), form.Text7->text(), form.Text8->text()),
            TimeFrame(form.Text9->text(), form.Text10->text(), form.Text11->text()),
            QString::fromLatin1(Frames::ApplyEnd)};
}

} // namespace

void EnableApplyReaction(Form1 &form)
{
    form.Command1->setEnabled(true);
}

void SettingsApply(Form1 &form)
{
    if (!form.MSComm1.PortOpen())
        return;
    SerialCode code = SerialCodes::Ok;
    {
        // Scoped to the sending, so that it is gone before either message box opens.
        BusyCursor busy;
        for (const QString &frame : ApplyFrames(form)) {
            code = form.MSComm1.SetOutput(Latin1Bytes(frame));
            // Frames already sent are not taken back: if the third fails, two have gone out and
            // the last five are never tried.
            if (code != SerialCodes::Ok)
                break;
            PacingDelay(form.MSComm1);
        }
    }
    if (code != SerialCodes::Ok) {
        // Not all frames reached the board: no success notice, and Apply stays
        // enabled so that the operator can try again.
        InfoBox(&form,
                QStringLiteral("Could not update the system (%1)")
                    .arg(QString::fromLatin1(SerialCodeReason(code))),
                QString::fromLatin1(FailureTitle));
        return;
    }
    InfoBox(&form, QStringLiteral("System has been updated!"), QString::fromLatin1(NoticeTitle));
    form.Command1->setEnabled(false);
}
