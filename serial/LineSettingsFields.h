#pragma once

#include <QString>

class Form1;

// The line-settings text of the four line fields as they stand now.
QString ComposeLineSettings(const Form1 &form);

// Every edit of the baud, handshaking, format or stop-bit field.
void LineFieldReaction(Form1 &form);
// Every edit of the port field.
void PortFieldReaction(Form1 &form);

// Keeps the port field's tooltip naming the device its text reaches.
void UpdatePortFieldTooltip(Form1 &form);
