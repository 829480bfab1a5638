#pragma once

class Form1;

// A character key in the command entry; acts on Enter (13) only.
void CommandEntryReaction(Form1 &form, int keyCode);
// Every tick of Timer1: moves what the board sent into the receive log.
void ReceivePoll(Form1 &form);
// Setting menu: Clear Log Text.
void ClearLogReaction(Form1 &form);
