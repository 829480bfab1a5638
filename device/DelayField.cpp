#include "device/DelayField.h"

// Placeholder until the reactions land.
void DelayFieldReaction(Form1 &) {}
