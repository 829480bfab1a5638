#pragma once

class Form1;

// Any edit on the "Setting" tab: enables Apply.
void EnableApplyReaction(Form1 &form);
// Apply: writes the tab's settings to the board.
void SettingsApply(Form1 &form);
