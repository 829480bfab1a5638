#pragma once

#include "serial/SerialCodes.h"

#include <string>

// Results go to the guest's console, one line each, for the host to collect:
//   CHECK PASS|FAIL <id> <what was seen>
// and at the end "DONE <checks> <failed>", so that the host can tell a line lost
// on the console from a check never made. The host counts them, marks known
// failures and prints the summary.
void Check(const std::string &id, bool pass, const std::string &evidence);
void Note(const std::string &text);
void ReportDone();

// Small formatting helpers for evidence texts.
std::string Hex(int value);
std::string Num(long long value);
std::string Num(SerialCode code);
