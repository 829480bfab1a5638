#pragma once

class Form1;

// The name of the settings file, in the working directory.
inline const char *const SettingsFileName = "Setting.ini";

// Start-up: reads the settings file into the port, the line fields and the delay
// factor, and puts the window into its start-up state.
void LoadSettings(Form1 &form);
// Closing: writes the settings file, then closes the serial line.
void SaveSettings(Form1 &form);
