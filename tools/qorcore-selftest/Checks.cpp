// Checks.cpp - the registry of checks, their lines and how a check's outcome is counted.
#include "SelfTest.h"

#include "Infrastructure/QorCore/Cancellation.h"

#include <algorithm>
#include <exception>

namespace SelfTest {

std::vector<Check>& Registry()
{
    // Built on the first call, so a check may register from a static initialiser without depending
    // on the order in which files are initialised.
    static std::vector<Check> checks;
    return checks;
}

Tally& RunTally()
{
    static Tally tally;
    return tally;
}

bool Expect(std::ostream& out, bool condition, const std::string& description)
{
    out << "  " << (condition ? "ok      " : "FAILED  ") << description << '\n';
    // The conditional picks one of the two counters itself, not a copy, so the increment lands in
    // the shared tally.
    ++(condition ? RunTally().passed : RunTally().failed);
    return condition;
}

namespace {

// Runs one check; true when it returned true.
bool RunOne(const Check& check, std::ostream& out)
{
    try {
        return check.run(out);
    } catch (const std::exception& e) {
        out << "  FAILED  unexpected exception: " << e.what() << '\n';
    } catch (...) {
        // A thread cancellation can unwind as an exception that is not a std::exception, and it
        // must not be swallowed here. It is passed on before anything is reported as a failure.
        Qor::Platform::RethrowIfCancellation();
        out << "  FAILED  unexpected exception\n";
    }
    return false;
}

} // namespace

void RunChecks(std::ostream& out)
{
    // A copy is sorted, so the registry keeps its own order.
    std::vector<Check> checks = Registry();
    // Checks with equal numbers, such as the two with 220, keep the order in which they were
    // registered.
    std::stable_sort(checks.begin(), checks.end(), [](const Check& a, const Check& b) { return a.order < b.order; });
    for (const Check& check : checks) {
        out << check.name << '\n';
        const int failedBefore = RunTally().failed;
        // An exception prints a FAILED line but does not pass through Expect, so it is counted
        // here. If failed was 2 before and is still 2 after a false result, it becomes 3; if an
        // expectation already raised it, nothing is added.
        if (!RunOne(check, out) && RunTally().failed == failedBefore) {
            ++RunTally().failed;
        }
    }
}

} // namespace SelfTest
