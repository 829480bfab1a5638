#include "device/MotionControl.h"

// Placeholder until the reactions land.
void DrivingTabEntry(Form1 &) {}
void MotionButtonReaction(Form1 &, char) {}
