#pragma once

// SIGINT, SIGTERM and SIGHUP (Ctrl+C in the terminal that started the console, a
// logout, a service manager) close every window the normal way, so that the
// settings are saved and the line is closed as when the operator closes the
// window. Call once, with the application object made.
void CloseWindowsOnSignals();

// True once a signal has started the closing: what would ask the operator (a box
// waiting for a click) tells standard error instead, so that the program ends.
bool ClosingOnSignal();
