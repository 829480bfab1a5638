#include "device/Terminal.h"

// Placeholder until the reactions land.
void CommandEntryReaction(Form1 &, int) {}
void ReceivePoll(Form1 &) {}
void ClearLogReaction(Form1 &) {}
