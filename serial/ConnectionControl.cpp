/*
 * Opens and closes the form's serial port and shows the outcome in Text2. The two reactions run
 * their steps in a lambda that returns at the first failing code, then pass that code to
 * ReportFailure with texts for the failures they expect; they also switch Command1. EnsurePortOpen
 * leaves Command1 alone and hands its code back to the caller.
 */
#include "serial/ConnectionControl.h"

#include "app/Form1.h"
#include "app/InfoBox.h"
#include "device/Frames.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

QString ConnectedStatusText(const Form1 &form)
{
    return QStringLiteral(" ") + form.Combo2->currentText() + QStringLiteral(" : Connected");
}

QString DisconnectedStatusText(const Form1 &form)
{
    return QStringLiteral(" ") + form.Combo2->currentText() + QStringLiteral(" : Disconnected");
}

void ConnectReaction(Form1 &form)
{
    // An open port is found out by the open failing with 8005, not by asking first.
    const SerialCode code = [&form] {
        if (const SerialCode c = form.MSComm1.SetPortOpen(true))
            return c;
        // Set before the frame goes out: if SetOutput fails, nothing here closes the port again
        // and the text stays Connected, but Command1 is not enabled.
        form.Text2->setText(ConnectedStatusText(form));
        if (const SerialCode c = form.MSComm1.SetOutput(Frames::Connect))
            return c;
        form.Command1->setEnabled(true);
        return SerialCodes::Ok;
    }();
    ReportFailure(&form, code,
                  {{SerialCodes::PortAlreadyOpen, "The selected port is already open"},
                   {SerialCodes::SettingsRefused,
                    "The system can't support one or more USART setting, comunication aborted"}});
}

void DisconnectReaction(Form1 &form)
{
    const SerialCode code = [&form] {
        if (const SerialCode c = form.MSComm1.SetPortOpen(false))
            return c;
        form.Text2->setText(DisconnectedStatusText(form));
        form.Command1->setEnabled(false);
        return SerialCodes::Ok;
    }();
    ReportFailure(&form, code,
                  {{SerialCodes::PortAlreadyClosed, "The selected port is already closed"}});
}

SerialCode EnsurePortOpen(Form1 &form)
{
    // Asking first lets an open port count as success, where ConnectReaction would get
    // PortAlreadyOpen.
    if (!form.MSComm1.PortOpen()) {
        if (const SerialCode c = form.MSComm1.SetPortOpen(true))
            return c;
    }
    form.Text2->setText(ConnectedStatusText(form));
    return SerialCodes::Ok;
}
