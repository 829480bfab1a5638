#pragma once

#include "serial/SerialCodes.h"

#include <string>

class SerialPort;

// Enter in the command entry on an open line: writes the command exactly as typed
// (nothing for an empty one, no line end added), then takes one read of what was
// already waiting, unfiltered, into `taken`. Stops at the first failing step.
SerialCode SendCommand(SerialPort &port, const std::string &command, std::string &taken);
