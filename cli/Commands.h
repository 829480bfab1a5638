#pragma once

#include "cli/CliOptions.h"

// Runs the parsed command and returns the exit status; failures have been told on
// standard error.
int RunCommand(const CliOptions &options);
