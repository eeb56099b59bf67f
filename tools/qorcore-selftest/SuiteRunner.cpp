// SuiteRunner.cpp - runs the self-test suites through a listener that prints their progress.
#include "SuiteRunner.h"

#include "SelfTest.h"
#include "Watchdog.h"

#include "Infrastructure/QorCore/ModuleTestSuite.h"
#include "Infrastructure/QorCore/TEST_QorDictionary.h"
#include "Infrastructure/QorCore/TEST_QorRWMutex.h"
#include "Infrastructure/QorCore/TEST_QorThread.h"
#include "Infrastructure/QorCore/Types.h"

#include <boost/make_shared.hpp>

namespace SelfTest {

using Qor::Core::Test;
using Result = Qor::Core::Test::Result;

// Builds the suites, finds one by name and runs it while printing its progress. FindSuite and
// SuiteNames both work on the flat, depth-first list that EverySuite makes of the suite trees.
// RunSuite attaches a ProgressPrinter for one run; the printer writes each outcome, with the place
// from PlaceOf for failures, and passes each event to RunFollower, which feeds the tally and the
// watchdog. Disabled tests raise no event, so RunSuite adds them to the tally afterwards.
std::string PlaceOf(const Result& result)
{
    const boost::shared_ptr<Qor::Core::Error> failure = result.GetFailure();
    const Qor::Core::AlertInfo::ContextStackPtr places = failure ? failure->GetUnwindStack() : nullptr;
    if (!places || places->empty()) {
        return std::string();
    }
    const Qor::Core::CodeContext& place = places->front();
    return " (" + place.Get(Qor::Core::CodeContext::sFILE) + ":" + place.Get(Qor::Core::CodeContext::sLINE) + ")";
}

namespace {

// Groups the same two types that RunFollower counts as failed, so the printed totals and the run's
// tally follow one rule.
bool Failed(const Result& result)
{
    return result.GetType() == Result::eFAILED || result.GetType() == Result::eTEST_ERROR;
}

// Prints each test's outcome from its results when it completes, and each suite's totals; counts
// the results and notes what runs for the watchdog as its base does.
class ProgressPrinter : public RunFollower {
public:
    explicit ProgressPrinter(std::ostream& out) : m_out(out) {}

    void SettingUpTest(const Test& test) override
    {
        // The base must be called here, or the watchdog's report would name an earlier suite or
        // test.
        RunFollower::SettingUpTest(test);
        if (test.IsTestSuite()) {
            m_out << test.GetName() << '\n';
        }
    }

    void TestCompleted(const Test& test) override
    {
        // The base does the counting; without this call the tests would be printed but missing
        // from the final tally and the exit status.
        RunFollower::TestCompleted(test);
        Test::Results results;
        test.GetResults(results);
        // A suite's results cover tests that have already had their own lines, so only the totals
        // are printed for it.
        if (test.IsTestSuite()) {
            PrintTotals(test, results);
            return;
        }
        for (const Result& result : results) {
            PrintOutcome(result);
        }
    }

private:
    // A result that is neither passed nor failed prints nothing.
    void PrintOutcome(const Result& result)
    {
        if (result.GetType() == Result::ePASSED) {
            m_out << "  ok      " << result.GetTestName() << '\n';
        } else if (Failed(result)) {
            m_out << "  " << (result.GetType() == Result::eFAILED ? "FAILED  " : "ERROR   ") << result.GetTestName()
                  << ": " << result.GetText() << PlaceOf(result) << '\n';
        }
    }

    void PrintTotals(const Test& suite, const Test::Results& results)
    {
        // Results of types passed, passed, failed and test error give "2 passed, 2 failed"; a
        // result of another type enters neither number.
        int passed = 0;
        int failed = 0;
        for (const Result& result : results) {
            passed += result.GetType() == Result::ePASSED ? 1 : 0;
            failed += Failed(result) ? 1 : 0;
        }
        m_out << "  " << suite.GetName() << ": " << passed << " passed, " << failed << " failed\n";
    }

    std::ostream& m_out;
};

// The suite and every suite below it, depth first, appended to `all`.
void AppendTree(const boost::shared_ptr<Qor::Core::TestSuite>& suite, Suites& all)
{
    // The suite goes in before its children, so a suite A holding B (which holds C) and D yields
    // A, B, C, D. FindSuite relies on this order for its first match.
    all.push_back(suite);
    std::vector<boost::shared_ptr<Test>> children;
    suite->GetTests(children);
    for (const boost::shared_ptr<Test>& child : children) {
        // The cast gives null for a plain test, which is left out of the list.
        if (const auto nested = boost::dynamic_pointer_cast<Qor::Core::TestSuite>(child)) {
            AppendTree(nested, all);
        }
    }
}

Suites EverySuite(const Suites& suites)
{
    Suites all;
    for (const auto& suite : suites) {
        AppendTree(suite, all);
    }
    return all;
}

} // namespace

// The order here is the order in which a full run goes through the suites, and also the order in
// which FindSuite searches them.
Suites MakeSuites()
{
    return {
        GetModuleTestSuite(),
        boost::make_shared<TEST_QorThread>(),
        boost::make_shared<TEST_QorRWMutex>(),
        boost::make_shared<TEST_QorDictionary>(),
    };
}

boost::shared_ptr<Qor::Core::TestSuite> FindSuite(const Suites& suites, const std::string& name)
{
    for (const auto& suite : EverySuite(suites)) {
        const Qor::Core::TestSuite& object = *suite;
        // typeid on a reference to a polymorphic object gives its dynamic class, not TestSuite.
        // The readable name carries a "class " prefix, so a `name` of TEST_PathName is compared as
        // "class TEST_PathName".
        if (object.GetName() == name || Qor::Core::ReadableTypeName(typeid(object)) == "class " + name) {
            return suite;
        }
    }
    return boost::shared_ptr<Qor::Core::TestSuite>();
}

std::vector<std::string> SuiteNames(const Suites& suites)
{
    std::vector<std::string> names;
    for (const auto& suite : EverySuite(suites)) {
        names.push_back(suite->GetName());
    }
    return names;
}

void RunSuite(Qor::Core::TestSuite& suite, std::ostream& out)
{
    ProgressPrinter printer(out);
    // The suite outlives `printer`, a local, so the listener must be removed again before this
    // function returns.
    suite.AddListener(printer);
    suite.RunTest();
    suite.RemoveListener(printer);
    // A disabled test sends nothing: those below the suite are found in its tree.
    const int disabled = suite.IsEnabled() ? suite.GetTotalTests(false, true) - suite.GetTotalTests(false, false)
                                           : suite.GetTotalTests(false, true);
    // With the suite enabled, this is the difference of two totals: 12 with the disabled tests and
    // 10 without them add 2. With the suite itself disabled, nothing in it ran and the whole total
    // is added.
    RunTally().skipped += disabled;
}

} // namespace SelfTest
