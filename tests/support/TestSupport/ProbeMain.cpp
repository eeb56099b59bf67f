// ProbeMain.cpp - the main of probe programs, which runs the mode named by the first argument, and their debug sink.
#include "TestSupport/ProbeMain.h"

#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

// Runs one mode of a probe program: main looks up the first argument in the table from
// ProbeModeTable and returns what that mode returns. A missing or unknown name ends in RefuseMode,
// which lists the table's keys in map order.
int RefuseMode(const char* program, const std::string& problem, const TestSupport::ProbeModes& modes)
{
    std::string known;
    for (const auto& entry : modes) {
        known += " " + entry.first;
    }
    std::fprintf(stderr, "%s: %s; the modes are:%s\n", program, problem.c_str(), known.c_str());
    return TestSupport::kUnknownProbeMode;
}

} // namespace

void TestSupport::PrintDebugText(const char* text)
{
    // An array rather than a pointer, so sizeof counts its characters: 9 with the terminator, of
    // which 8 are written.
    const char prefix[] = "[debug] ";
    (void)!::write(STDOUT_FILENO, prefix, sizeof prefix - 1);
    (void)!::write(STDOUT_FILENO, text, std::strlen(text));
    (void)!::write(STDOUT_FILENO, "\n", 1);
}

int main(int argc, char** argv)
{
    // Buffering has to be set before anything is written to the stream, hence before a mode runs.
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    const TestSupport::ProbeModes modes = TestSupport::ProbeModeTable();
    if (argc < 2) {
        return RefuseMode(argv[0], "no mode given", modes);
    }
    const auto mode = modes.find(argv[1]);
    if (mode == modes.end()) {
        return RefuseMode(argv[0], std::string("unknown mode \"") + argv[1] + "\"", modes);
    }
    // With "exit 3" the mode gets {"3"}; with the mode name alone both ends of the range meet and
    // the list is empty.
    return mode->second(std::vector<std::string>(argv + 2, argv + argc));
}
