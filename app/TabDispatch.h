#pragma once

class Form1;

// Runs when a tab has become current: "Commands" focuses the command entry,
// "Driving" and "Setting" talk to the board, "RS232" does nothing.
void TabSelectReaction(Form1 &form, int index);
