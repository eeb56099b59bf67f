// FatalDemo.h - the command-line options of qorcore-selftest that demonstrate the fatal path.
#pragma once

namespace SelfTest {

// "--fatal-demo" runs this program again as a child that dies of an uncaught error and checks
// what it left; the hidden child option does the dying. True when an option was run, with the
// exit status in `status`.
bool RunFatalDemoOption(int argc, char** argv, int& status);

} // namespace SelfTest
