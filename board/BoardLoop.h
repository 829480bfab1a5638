#pragma once

#include "board/BoardOptions.h"
#include "board/BoardState.h"

class PtyEndpoint;

// Serves the console on the pseudo-terminal until `stopFd` becomes readable (the
// signal handler writes to it): reads messages, answers them paced at the line's
// baud rate, or sends the stream in stream mode. Returns the exit status: 0 when
// stopped, 1 when the pseudo-terminal failed.
int RunBoard(PtyEndpoint &pty, const BoardOptions &options, BoardState &state, int stopFd);
