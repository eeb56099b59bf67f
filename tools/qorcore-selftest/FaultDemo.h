// FaultDemo.h - the command-line option of qorcore-selftest that demonstrates an unhandled fault.
#pragma once

namespace SelfTest {

// "--fault-demo" runs this program again as a child whose std::thread (a thread without the
// library's translator) reads through a null pointer, and checks the fatal report and the minidump
// it left; the hidden child option does the faulting. True when an option was run, with the exit
// status in `status`.
bool RunFaultDemoOption(int argc, char** argv, int& status);

} // namespace SelfTest
