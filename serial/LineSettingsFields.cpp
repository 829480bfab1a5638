#include "serial/LineSettingsFields.h"
#include "app/Form1.h"

// Placeholder until the reactions land.
QString ComposeLineSettings(const Form1 &) { return {}; }
void LineFieldReaction(Form1 &) {}
void PortFieldReaction(Form1 &) {}
void UpdatePortFieldTooltip(Form1 &) {}
