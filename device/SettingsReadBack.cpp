#include "device/SettingsReadBack.h"

// Placeholder until the reactions land.
void SettingsReadBack(Form1 &) {}
