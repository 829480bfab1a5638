/*
 * Carries edits of the form's line fields to the serial component and shows the outcome on the
 * form. Both reactions close the port first, then show the disconnected status, hand over the new
 * value and rewrite the settings status. The settings text is composed afresh from the combo boxes
 * each time and shown as typed, whether or not the component took it.
 */
#include "serial/LineSettingsFields.h"

#include "app/Form1.h"
#include "serial/ConnectionControl.h"
#include "serial/Latin1.h"
#include "serial/LineSettingsText.h"
#include "serial/PortMap.h"

#include <QComboBox>
#include <QLineEdit>

// Every step's failure is ignored here: a half-typed text is refused by the
// component and the next edit tries again.

QString ComposeLineSettings(const Form1 &form)
{
    // The boxes are not in numeric order: Combo5 holds the handshaking, which goes second.
    return LineSettingsString(form.Combo1->currentText(), form.Combo5->currentText(),
                              form.Combo3->currentText(), form.Combo4->currentText());
}

void LineFieldReaction(Form1 &form)
{
    (void)form.MSComm1.SetPortOpen(false);
    form.Text2->setText(DisconnectedStatusText(form));
    const QString settings = ComposeLineSettings(form);
    (void)form.MSComm1.SetSettings(Latin1Bytes(settings));
    form.Text3->setText(LineSettingsStatusText(form.Combo2->currentText(), settings));
}

void PortFieldReaction(Form1 &form)
{
    (void)form.MSComm1.SetPortOpen(false);
    form.Text2->setText(DisconnectedStatusText(form));
    // 0 means the text names no port; the component then keeps the port it had.
    if (const int port = PortNumberForText(form.Combo2->currentText()))
        (void)form.MSComm1.SetCommPort(std::int16_t(port));
    form.Text3->setText(LineSettingsStatusText(form.Combo2->currentText(), ComposeLineSettings(form)));
    UpdatePortFieldTooltip(form);
}

void UpdatePortFieldTooltip(Form1 &form)
{
    const QString text = form.Combo2->currentText();
    const int named = PortNumberForText(text);
    // For a text that names no port, the tooltip tells of the port the component still has.
    const int port = named ? named : form.MSComm1.CommPort();
    const QString device = DeviceForPort(port);
    const QString reach = device.isEmpty() ? QStringLiteral("no device") : device;
    if (named)
        form.Combo2->setToolTip(QStringLiteral("%1 reaches %2").arg(text, reach));
    else
        form.Combo2->setToolTip(QStringLiteral("\"%1\" is not a port name (Comm1 to Comm4); "
                                               "the line stays on port %2, which reaches %3")
                                    .arg(text)
                                    .arg(port)
                                    .arg(reach));
}
