/*
 * Sends one typed command, then reads once; a failed write returns early with `taken` empty.
 */
#include "device/Terminal.h"

#include "serial/SerialPort.h"

SerialCode SendCommand(SerialPort &port, const std::string &command, std::string &taken)
{
    taken.clear();
    if (!command.empty()) {
        if (const SerialCode c = port.SetOutput(command); c != SerialCode::Ok)
            return c;
    }
    return port.Input(taken);
}
