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

// New objects of the library's self-test suites, in the order of the module's test suite, then the
// exported thread and readers-writer suites.
Suites MakeSuites();

// Runs the suite with RunTest, printing its name as it starts, one line per test as it completes
// (its outcome, and for a failure or error the text and the place raised) and one with the
// suite's totals; adds its tests and its disabled tests to the run's tally.
void RunSuite(Qor::Core::TestSuite& suite, std::ostream& out);

} // namespace SelfTest
