#pragma once

#include <string>

class SerialPort;

// What one tick of the receive poll moves from the port into the receive log:
// the characters waiting, in order, without those with codes 0 to 9. A tick's
// work is bounded, so that a board sending faster than the loop drains cannot
// hold the window; what is left waits in the port's buffer for the next tick.
std::string TakeReceived(SerialPort &port);
