#pragma once

#include "serial/SerialCodes.h"

#include <QString>

class Form1;

// " " + port field text + " : Connected" / " : Disconnected".
QString ConnectedStatusText(const Form1 &form);
QString DisconnectedStatusText(const Form1 &form);

// Setting menu: Connect and Disconnect.
void ConnectReaction(Form1 &form);
void DisconnectReaction(Form1 &form);

// Opens the port when it is closed, then shows the connected status. Sends nothing.
SerialCode EnsurePortOpen(Form1 &form);
