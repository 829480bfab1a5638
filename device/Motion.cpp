/*
 * A frame that fails to write returns its code at once, without the pause.
 */
#include "device/Motion.h"

#include "device/Pacing.h"
#include "serial/SerialPort.h"

SerialCode SendFrameAndPause(SerialPort &port, const std::string &frame, std::int32_t factor)
{
    if (const SerialCode c = port.SetOutput(frame); c != SerialCode::Ok)
        return c;
    // A pause cut short by a stop still ends in Ok.
    PacingDelay(port, factor);
    return SerialCode::Ok;
}
