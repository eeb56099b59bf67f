// DemoChild.h - what the demo options share: a private folder, this program run again as a child
// with its output in files, and the fatal-error folder the child left.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <string>

namespace SelfTest {

// A demo: `demoOption` runs `demo` (true when what it checked holds); `childOption <base>` runs
// `child`, which does not return. True when either option was given, with the exit status.
struct DemoOptions {
    const char* demoOption;
    const char* childOption;
    void (*child)(const char* base);
    bool (*demo)(std::ostream& out);
};
bool RunDemoOption(const DemoOptions& options, int argc, char** argv, int& status);

// Makes a private folder "<TMPDIR>/qorcore-<name>-XXXXXX"; false (with a failed line) when it cannot.
bool MakeDemoFolder(std::ostream& out, const std::string& name, std::filesystem::path& folder);

// Runs this program with `childOption base`, standard output to `outFile` and standard error to
// `errFile` (the same file when they are equal). Its exit status, or -1 when it did not exit.
int RunChild(const char* childOption, const std::string& base, const std::string& outFile, const std::string& errFile);

// The first "FatalError_*" folder under `base`, or an empty path.
std::filesystem::path FindFatalFolder(const std::filesystem::path& base);

} // namespace SelfTest
