// SelfTest.h - the checks that qorcore-selftest runs, registered by the files beside it, and the
// tally of the run.
#pragma once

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
struct Tally {
    int passed = 0;
    int failed = 0;
    int skipped = 0;
};
Tally& RunTally();

// Runs the registered checks in their order, printing each one's name and lines.
void RunChecks(std::ostream& out);

} // namespace SelfTest

#define QOR_SELFTEST_CHECK(ident, name, order)                                                     \
    static bool ident(std::ostream& out);                                                          \
    static SelfTest::Registrar ident##_registrar(name, order, &ident);                             \
    static bool ident(std::ostream& out)
