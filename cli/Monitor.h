#pragma once

class SerialPort;

// Prints everything the board sends on the open line, byte for byte (or as hex
// rows, or with a time stamp at each line start), until SIGINT, SIGTERM or SIGHUP
// (exit 0) or until the line hangs up (exit 1).
int RunMonitor(SerialPort &port, bool hex, bool timestamps);
