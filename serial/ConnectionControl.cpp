#include "serial/ConnectionControl.h"
#include "app/Form1.h"

// Placeholder until the reactions land.
QString ConnectedStatusText(const Form1 &) { return {}; }
QString DisconnectedStatusText(const Form1 &) { return {}; }
void ConnectReaction(Form1 &) {}
void DisconnectReaction(Form1 &) {}
SerialCode EnsurePortOpen(Form1 &) { return SerialCodes::Ok; }
