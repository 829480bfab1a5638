#pragma once

#include "cli/CliOptions.h"

class BoardController;

// Runs the bridge on the open line until SIGTERM or SIGINT; returns the exit status.
int RunBridge(BoardController &board, const BridgeCliOptions &options);
