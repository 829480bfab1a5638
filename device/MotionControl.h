#pragma once

class Form1;

// The "Driving" tab has become current.
void DrivingTabEntry(Form1 &form);
// One of the five motion buttons, with its letter.
void MotionButtonReaction(Form1 &form, char letter);
