// ProcessFolder.h - the process folder that the library learned at start-up, before the test main
// replaced it with the test process's own working directory.
#pragma once

#include <string>

namespace TestSupport {

// System::GetProcessPath as it was before the test main changed it (defined by the test main).
const std::string& StartupProcessPath();

} // namespace TestSupport
