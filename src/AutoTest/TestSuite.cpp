// TestSuite.cpp - running, counting and relaying a tree of tests.
#include "Infrastructure/QorCore/TestSuite.h"

#include <algorithm>

namespace Qor {
namespace Core {

// Holds tests and nested suites, runs the enabled ones in the order they were added and gathers
// their results as its own. The suite listens to each child and broadcasts what it hears to its
// own listeners, so notices climb the tree one suite at a time. Adding and removing tests must
// therefore keep the list and the listener links in step.
TestSuite::TestSuite(const std::string& name) : Test(name) { MarkAsSuite(); }

// Children are shared and may outlive the suite, so Clear unhooks it from them before it goes.
TestSuite::~TestSuite() { Clear(); }

void TestSuite::ReadConfig(const std::string& config)
{
    for (const boost::shared_ptr<Test>& test : m_tests) {
        test->ReadConfig(config);
    }
}

void TestSuite::WriteConfig(const std::string& config)
{
    for (const boost::shared_ptr<Test>& test : m_tests) {
        test->WriteConfig(config);
    }
}

bool TestSuite::AddTest(boost::shared_ptr<Test> test)
{
    if (!test) {
        return false;
    }
    test->AddListener(*this);
    m_tests.push_back(test);
    return true;
}

bool TestSuite::Holds(const boost::shared_ptr<Test>& test) const
{
    return std::find(m_tests.begin(), m_tests.end(), test) != m_tests.end();
}

bool TestSuite::RemoveTest(boost::shared_ptr<Test> test)
{
    const Tests::iterator entry = std::find(m_tests.begin(), m_tests.end(), test);
    if (entry != m_tests.end()) {
        m_tests.erase(entry);
        // The same test can be in the list twice; the suite stops listening only when the last
        // entry is gone.
        if (!Holds(test)) {
            test->RemoveListener(*this);
        }
        return true;
    }
    // Not a direct child, so the nested suites are searched in depth, and the first one that
    // removes an entry ends the search.
    for (const boost::shared_ptr<Test>& child : m_tests) {
        TestSuite* suite = child->IsTestSuite() ? dynamic_cast<TestSuite*>(child.get()) : nullptr;
        if (suite != nullptr && suite->RemoveTest(test)) {
            return true;
        }
    }
    return false;
}

void TestSuite::Clear()
{
    for (const boost::shared_ptr<Test>& test : m_tests) {
        test->RemoveListener(*this);
    }
    m_tests.clear();
}

void TestSuite::GetTests(std::vector<boost::shared_ptr<Test>>& tests) const
{
    tests.assign(m_tests.begin(), m_tests.end());
}

int TestSuite::GetTotalTests(bool countSuites, bool includeDisabled) const
{
    int total = 0;
    for (const boost::shared_ptr<Test>& test : m_tests) {
        // Skipping a disabled suite also leaves out everything below it.
        if (!test->IsEnabled() && !includeDisabled) {
            continue;
        }
        const TestSuite* suite = test->IsTestSuite() ? dynamic_cast<const TestSuite*>(test.get()) : nullptr;
        if (suite != nullptr) {
            // The suite asked does not count itself: two tests and a nested suite of three give 5,
            // or 6 with countSuites.
            total += (countSuites ? 1 : 0) + suite->GetTotalTests(countSuites, includeDisabled);
        } else {
            ++total;
        }
    }
    return total;
}

const Test::Result TestSuite::Execute() const
{
    for (const boost::shared_ptr<Test>& test : m_tests) {
        // RunTest is not called for a disabled child, so it leaves no eNOT_RUN entry here.
        if (test->IsEnabled()) {
            Results results;
            test->RunTest(results);
            for (const Result& result : results) {
                RecordResult(result);
            }
        }
    }
    // This type tells RunStages not to add the returned result to those recorded above.
    return Result(GetName(), Result::eSUITE_RESULT, "");
}

void TestSuite::Relay(TestNotification::EKind kind, const Test& test)
{
    // The new notification names the original test, not this suite, so outer listeners learn which
    // test it concerns.
    TestNotification notification(kind, test);
    Broadcast(notification);
}

void TestSuite::CustomNotification(const Test& test)
{
    Test::CustomNotification notification(test);
    Broadcast(notification);
}

void TestSuite::SettingUpTest(const Test& test) { Relay(TestNotification::eSETTING_UP, test); }
void TestSuite::ExecutingTest(const Test& test) { Relay(TestNotification::eEXECUTING, test); }
void TestSuite::TestCompleted(const Test& test) { Relay(TestNotification::eCOMPLETED, test); }
void TestSuite::TearingDownTest(const Test& test) { Relay(TestNotification::eTEARING_DOWN, test); }

} // namespace Core
} // namespace Qor
