#pragma once

class Form1;

// Creates the main window, runs the start-up load and shows it with tab
// "Commands" current. The window deletes itself when closed.
Form1 *StartConsole();
