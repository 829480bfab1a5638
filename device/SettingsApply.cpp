#include "device/SettingsApply.h"

// Placeholder until the reactions land.
void EnableApplyReaction(Form1 &) {}
void SettingsApply(Form1 &) {}
