// LogUnloadTests.cpp - logging while the library unloads and after its shut-down, seen from a probe.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>
#include <sys/wait.h>

namespace {

std::string RunProbe(const std::string& mode, int& status)
{
    std::string output;
    FILE* pipe = popen((std::string(LOG_PROBE) + " " + mode).c_str(), "r");
    if (pipe == nullptr) {
        status = -1;
        return output;
    }
    std::array<char, 4096> buffer;
    size_t n;
    while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) {
        output.append(buffer.data(), n);
    }
    const int result = pclose(pipe);
    status = WIFEXITED(result) ? WEXITSTATUS(result) : -1;
    return output;
}

const std::string kStartupLine = "Error handling started up via initial throw...\n";

} // namespace

TEST(LogUnload, MessageWithoutLogManagerGoesToStandardOutput)
{
    struct Case {
        const char* mode;
        std::string output;
    };
    const Case cases[] = {
        {"unload", kStartupLine + "main done\n"
                                  "unloading: 1, new logger: none\n"
                                  "Log message during QorCore.dll shutdown:\n"
                                  "Logger: Probe.Unload\n"
                                  "Severity: 3\n"
                                  "Message: from a destructor"},
        {"after-shutdown", kStartupLine + "manager: none\n"
                                          "Log message during QorCore.dll shutdown:\n"
                                          "Logger: Probe.Unload\n"
                                          "Severity: 2\n"
                                          "Message: after 1\n"
                                          "main done\n"},
    };
    for (const Case& c : cases) {
        int status = 0;
        EXPECT_EQ(RunProbe(c.mode, status), c.output) << c.mode;
        EXPECT_EQ(status, 0) << c.mode;
    }
}
