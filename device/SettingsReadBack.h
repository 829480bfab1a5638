#pragma once

class Form1;

// The "Setting" tab has become current: with the port open, asks the board for its
// settings and fills the tab from the replies.
void SettingsReadBack(Form1 &form);
