#pragma once

#include "device/ReceivePoll.h"

#include <functional>

class QTimer;
class SerialPort;

// Runs the receive poll on `timer` only while there is something to take: bytes
// arriving at an idle component start the timer, and a tick that finds nothing
// waiting stops it. Bytes still reach the log only through a tick, one interval
// after they arrive at the latest, in order and never during another reaction;
// an idle console, line closed or open and silent, does not wake up at all.
// `poll` says what its take found.
void SchedulePoll(QTimer &timer, SerialPort &port, std::function<PollTake()> poll);
