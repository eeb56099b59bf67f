// SelfTest.h - the checks that qorcore-selftest runs, registered by the files beside it.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace SelfTest {

// One check: prints what it finds to `out` and returns whether everything held. A check that
// fails names what went wrong through Expect.
struct Check {
    const char* name;
    int order; // checks run in ascending order
    bool (*run)(std::ostream& out);
};

std::vector<Check>& Registry();

struct Registrar {
    Registrar(const char* name, int order, bool (*run)(std::ostream&)) { Registry().push_back({name, order, run}); }
};

// Prints "ok" or "FAILED" with the description, and returns the condition.
bool Expect(std::ostream& out, bool condition, const std::string& description);

} // namespace SelfTest

#define QOR_SELFTEST_CHECK(ident, name, order)                                                     \
    static bool ident(std::ostream& out);                                                          \
    static SelfTest::Registrar ident##_registrar(name, order, &ident);                             \
    static bool ident(std::ostream& out)
