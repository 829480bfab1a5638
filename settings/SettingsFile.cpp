#include "settings/SettingsFile.h"

// Placeholder until the reactions land.
void LoadSettings(Form1 &) {}
void SaveSettings(Form1 &) {}
