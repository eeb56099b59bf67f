// ProbeMain.h - the shared main of probe programs, the small programs that tests run as children.
//
// A probe program defines ProbeModeTable(); the shared main makes standard output unbuffered (so
// that what a child wrote before it died is not lost) and runs the mode named by the first
// argument with the arguments after it. Its result is the exit status. A missing or unknown mode
// is reported on standard error with the known ones, and the status is 2.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace TestSupport {

// A mode of a probe program: gets the arguments after the mode name, returns the exit status.
using ProbeMode = std::function<int(const std::vector<std::string>& arguments)>;
using ProbeModes = std::map<std::string, ProbeMode>;

// Defined by each probe program: its modes by name.
ProbeModes ProbeModeTable();

// The exit status of a missing or unknown mode.
constexpr int kUnknownProbeMode = 2;

// A debug-output sink for probes: writes "[debug] <text>" and a line end straight to standard
// output, so it may run inside exit handlers.
void PrintDebugText(const char* text);

} // namespace TestSupport
