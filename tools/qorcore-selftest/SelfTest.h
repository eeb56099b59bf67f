// SelfTest.h - the checks that qorcore-selftest runs, registered by the files beside it, and the
// tally of the run.
#pragma once

#include <atomic>
#include <ostream>
#include <string>
#include <vector>

namespace SelfTest {

// One check: prints what it finds to `out` and returns whether everything held. A check that
// fails names what went wrong through Expect; lines that only show facts count as nothing.
struct Check {
    const char* name;
    int order; // checks run in ascending order
    bool (*run)(std::ostream& out);
};

std::vector<Check>& Registry();

struct Registrar {
    Registrar(const char* name, int order, bool (*run)(std::ostream&)) { Registry().push_back({name, order, run}); }
};

// Prints "ok" or "FAILED" with the description, counts it as one test of the run, and returns
// the condition.
bool Expect(std::ostream& out, bool condition, const std::string& description);

// The tests of the run: every Expect line, every test of a suite, and a check that ended without
// a failed Expect line by throwing or returning false. Skipped are the disabled tests of a suite.
// Atomic, since the watchdog reads them while the run goes on.
struct Tally {
    std::atomic<int> passed{0};
    std::atomic<int> failed{0};
    std::atomic<int> skipped{0};

    Tally() = default;
    Tally(int passedCount, int failedCount, int skippedCount)
        : passed(passedCount), failed(failedCount), skipped(skippedCount)
    {
    }
    // A snapshot of the counts.
    Tally(const Tally& other) : Tally(other.passed, other.failed, other.skipped) {}
    Tally& operator=(const Tally&) = delete;
};
Tally& RunTally();

// Runs the registered checks in their order, printing each one's name and lines.
void RunChecks(std::ostream& out);

} // namespace SelfTest

#define QOR_SELFTEST_CHECK(ident, name, order)                                                     \
    static bool ident(std::ostream& out);                                                          \
    static SelfTest::Registrar ident##_registrar(name, order, &ident);                             \
    static bool ident(std::ostream& out)
