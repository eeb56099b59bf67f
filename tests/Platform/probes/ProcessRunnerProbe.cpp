// ProcessRunnerProbe.cpp - a child for the process runner's tests: exits with a status it is given,
// or ends by a signal.
#include "TestSupport/ProbeMain.h"

#include <csignal>
#include <string>

TestSupport::ProbeModes TestSupport::ProbeModeTable()
{
    return {
        {"exit", [](const std::vector<std::string>& arguments) { return std::stoi(arguments.at(0)); }},
        {"signal",
         [](const std::vector<std::string>&) {
             std::raise(SIGKILL);
             return 0;
         }},
    };
}
