// SuiteRunner.h - the library's self-test suites as qorcore-selftest runs and shows them.
#pragma once

#include "Infrastructure/QorCore/TestSuite.h"

#include <ostream>
#include <string>
#include <vector>

namespace SelfTest {

typedef std::vector<boost::shared_ptr<Qor::Core::TestSuite>> Suites;

// Where the result's error was raised, as " (file:line)" (its innermost code context), or "" when
// the result holds no error or the error no place.
std::string PlaceOf(const Qor::Core::Test::Result& result);

// What a run holds, as a client reaches it: a new module test suite, then new exported suites of
// threads, readers-writer mutexes and the atom dictionary.
Suites MakeSuites();

// The first suite, depth first through the suites and every suite below them, whose test name or
// class (such as "PathName Tests" or TEST_PathName) is `name`; null when none is.
boost::shared_ptr<Qor::Core::TestSuite> FindSuite(const Suites& suites, const std::string& name);

// The test names of the suites and of every suite below them, depth first.
std::vector<std::string> SuiteNames(const Suites& suites);

// Runs the suite with RunTest, printing its name as it starts, one line per test as it completes
// (its outcome, and for a failure or error the text and the place raised) and one with the
// suite's totals; adds its tests and its disabled tests to the run's tally.
void RunSuite(Qor::Core::TestSuite& suite, std::ostream& out);

} // namespace SelfTest
