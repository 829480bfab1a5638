#pragma once

#include <QString>

class TestConsole;

// Walks the console through a session with the simulated board: greeting, a typed
// command, driving, reading and writing the settings, a last command. Leaves the
// Setting tab current. Returns an empty text, or what did not happen.
QString WalkSession(TestConsole &console);
