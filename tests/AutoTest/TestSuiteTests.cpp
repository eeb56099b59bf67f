// Tests of TestSuite and TestMethod: running, counting, removing and relaying.
#include "FrameworkProbes.h"

#include "Infrastructure/QorCore/NoDelete.h"
#include "Infrastructure/QorCore/TestMethod.h"
#include "Infrastructure/QorCore/TestSuite.h"

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include <functional>

using namespace FrameworkProbes;
using Qor::Core::TestSuite;
using Result = Qor::Core::Test::Result;

namespace {

// Builds small trees of suites and leaves, runs them, and compares the returned type, the recorded
// results and the notifications heard. Leaves and inner suites are held by shared pointer, so a
// test can hand one to a suite and still inspect it, run it alone or remove it later.
// RecordingListener entries read as test name and number, which lets one vector show both who
// notified and in which order. The last tests use a suite that registers its own member functions.
boost::shared_ptr<ScriptedTest> Leaf(const std::string& name) { return boost::make_shared<ScriptedTest>(name); }

// The name is captured by value because the lambda runs long after this call has returned. A leaf
// "a" fails with the text "a failed".
boost::shared_ptr<ScriptedTest> FailingLeaf(const std::string& name)
{
    auto leaf = Leaf(name);
    leaf->execute = [name] { throw QorTest::Failure(name + " failed"); };
    return leaf;
}

// Keeps order and duplicates, so one comparison checks which tests were recorded, how often and in
// what sequence.
std::vector<std::string> NamesOf(const QorTest::Results& results)
{
    std::vector<std::string> names;
    for (const Result& result : results) {
        names.push_back(result.GetTestName());
    }
    return names;
}

} // namespace

// With no children the run returns eNO_RESULT and adds no entry, not even one for the suite
// itself.
TEST(TestSuite, AnEmptySuiteHasNoResult)
{
    TestSuite suite;
    EXPECT_TRUE(suite.IsTestSuite());
    EXPECT_EQ(suite.GetName(), "Unnamed Test Suite");
    QorTest::Results results;
    EXPECT_EQ(suite.RunTest(results), Result::eNO_RESULT);
    EXPECT_TRUE(results.empty());
}

TEST(TestSuite, RecordsTheLeavesResultsInTreeOrderAndRunsEveryChild)
{
    TestSuite top("top");
    auto inner = boost::make_shared<TestSuite>("inner");
    auto disabled = Leaf("disabled");
    disabled->Enable(false);
    top.AddTest(FailingLeaf("a"));
    top.AddTest(inner);
    // The inner suite is filled after the top suite has taken it; both refer to the same object,
    // so the later children still run.
    inner->AddTest(Leaf("b"));
    inner->AddTest(disabled);
    top.AddTest(Leaf("c"));
    QorTest::Results results;
    // One failed leaf decides the result of the whole tree, although b and c pass and still run
    // after it.
    EXPECT_EQ(top.RunTest(results), Result::eFAILED);
    // The inner suite's leaf stands where that suite was added, between a and c. Neither the
    // suites nor the disabled leaf add an entry of their own.
    EXPECT_EQ(NamesOf(results), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_TRUE(disabled->calls.empty());
}

TEST(TestSuite, ADisabledChildsOwnListenerHearsNothing)
{
    TestSuite suite("S");
    auto disabled = Leaf("off");
    disabled->Enable(false);
    suite.AddTest(disabled);
    suite.AddTest(Leaf("on"));
    RecordingListener own;
    RecordingListener relayed;
    disabled->AddListener(own);
    suite.AddListener(relayed);
    QorTest::Results results;
    suite.RunTest(results);
    EXPECT_TRUE(own.heard.empty());
    // The disabled child leaves no trace here either: the suite's own entries enclose those of
    // "on" alone.
    EXPECT_EQ(relayed.heard, (std::vector<std::string>{"S:1", "S:2", "on:1", "on:2", "on:3", "on:4", "S:3", "S:4"}));
    EXPECT_EQ(NamesOf(results), std::vector<std::string>{"on"});
}

namespace {

// A suite whose own set-up throws what it is given.
class FailingSetupSuite : public TestSuite {
public:
    FailingSetupSuite(const std::string& name, std::function<void()> raise) : TestSuite(name), m_raise(std::move(raise))
    {
    }

protected:
    void Setup() override { m_raise(); }

private:
    std::function<void()> m_raise;
};

} // namespace

// The type is eTEST_ERROR even when the set-up throws a Failure, which in a test's body would give
// eFAILED. A thrown value that is no exception object, such as 7, gets a fixed text. The sibling
// added after the broken suite still runs and passes.
TEST(TestSuite, ASuiteWhoseSetupRaisesContributesOneErrorNamedAfterItAndRunsNoTest)
{
    const struct {
        std::function<void()> raise;
        const char* text;
    } cases[] = {
        {[] { throw Qor::Core::LogicError("no fixture"); }, "no fixture"},
        {[] { throw QorTest::Failure("fixture != nullptr"); }, "fixture != nullptr"},
        {[] { throw 7; }, "Unknown exception during setup"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        TestSuite top("top");
        auto broken = boost::make_shared<FailingSetupSuite>("broken", c.raise);
        auto inside = Leaf("inside");
        broken->AddTest(inside);
        top.AddTest(broken);
        top.AddTest(Leaf("after"));
        QorTest::Results results;
        EXPECT_EQ(top.RunTest(results), Result::eTEST_ERROR);
        // Stops the test if the number of entries differs, since the lines below index into the
        // results.
        ASSERT_EQ(NamesOf(results), (std::vector<std::string>{"broken", "after"}));
        EXPECT_EQ(results[0].GetType(), Result::eTEST_ERROR);
        EXPECT_EQ(results[0].GetText(), c.text);
        EXPECT_EQ(results[1].GetType(), Result::ePASSED);
        EXPECT_TRUE(inside->calls.empty());
    }
}

// Unlike a disabled child, which is skipped without an entry, a disabled suite that is run itself
// records one eNOT_RUN entry, while the returned type is eNO_RESULT.
TEST(TestSuite, ASuiteDisabledAndRunDirectlyRecordsNotRun)
{
    TestSuite suite("off");
    suite.AddTest(Leaf("a"));
    suite.Enable(false);
    QorTest::Results results;
    EXPECT_EQ(suite.RunTest(results), Result::eNO_RESULT);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].GetType(), Result::eNOT_RUN);
}

// The first flag adds nested suites to the count and the second adds what is disabled. Two leaves
// plus three in the child make 5, and the child itself makes 6; the suite that is asked is not
// counted. With the child disabled, 2 remain unless the second flag is set.
TEST(TestSuite, GetTotalTestsCountsNestedAndDisabledSuitesByTheFlags)
{
    TestSuite suite;
    suite.AddTest(Leaf("a"));
    suite.AddTest(Leaf("b"));
    auto child = boost::make_shared<TestSuite>("child");
    for (const char* name : {"c", "d", "e"}) {
        child->AddTest(Leaf(name));
    }
    suite.AddTest(child);
    EXPECT_EQ(suite.GetTotalTests(false, false), 5);
    EXPECT_EQ(suite.GetTotalTests(true, false), 6);
    child->Enable(false);
    EXPECT_EQ(suite.GetTotalTests(false, false), 2);
    EXPECT_EQ(suite.GetTotalTests(false, true), 5);
    EXPECT_EQ(suite.GetTotalTests(true, true), 6);
    // Counts direct entries only, here a, b and the child suite, and the disabled child is still
    // one of them.
    EXPECT_EQ(suite.GetNumChildTests(), 3);
}

TEST(TestSuite, ANotificationOfAChildIsRelayedBetweenTheSuitesOwn)
{
    TestSuite suite("S");
    suite.AddTest(Leaf("t"));
    RecordingListener listener;
    suite.AddListener(listener);
    suite.RunTest();
    EXPECT_EQ(listener.heard, (std::vector<std::string>{"S:1", "S:2", "t:1", "t:2", "t:3", "t:4", "S:3", "S:4"}));
}

namespace {

class TaggedListener : public QorTest::Listener {
public:
    std::vector<std::string> heard;
    void CustomNotification(const QorTest& test) override { heard.push_back(test.GetName()); }
};

// A custom notification that carries more than its test; a TaggedListener hears the tag.
class TaggedNotification : public QorTest::CustomNotification {
public:
    TaggedNotification(const QorTest& test, std::string tag) : CustomNotification(test), m_tag(std::move(tag)) {}

    // The cast picks the listeners that understand the tag; others get the base class's handling,
    // so they still hear of the test.
    void Notify(Qor::Core::NotificationListener& listener) override
    {
        if (TaggedListener* tagged = dynamic_cast<TaggedListener*>(&listener)) {
            tagged->heard.push_back(GetTest().GetName() + " tagged " + m_tag);
        } else {
            CustomNotification::Notify(listener);
        }
    }

private:
    std::string m_tag;
};

} // namespace

// Both listeners are TaggedListeners, so the missing tag comes from the relay: the suite's
// listeners do not receive the TaggedNotification itself, or the cast in Notify would succeed for
// them too.
TEST(TestSuite, ACustomNotificationReachesTheSuitesListenersAsAPlainOne)
{
    TestSuite suite("S");
    auto leaf = Leaf("t");
    suite.AddTest(leaf);
    TaggedListener direct;
    TaggedListener relayed;
    leaf->AddListener(direct);
    suite.AddListener(relayed);
    // Captures the leaf by reference. A copy of the shared pointer stored in the leaf's own
    // function would make the leaf keep itself alive.
    leaf->execute = [&] {
        TaggedNotification tagged(*leaf, "extra");
        leaf->Broadcast(tagged);
    };
    suite.RunTest();
    EXPECT_EQ(direct.heard, std::vector<std::string>{"t tagged extra"});
    EXPECT_EQ(relayed.heard, std::vector<std::string>{"t"});
}

// The search goes from top through middle to bottom, where the count drops from 2 to 1. A second
// removal finds nothing and returns false, and adding a null pointer is refused with false.
TEST(TestSuite, RemoveTestFindsATestTwoLevelsDownAndStopsListeningToIt)
{
    TestSuite top("top");
    auto middle = boost::make_shared<TestSuite>("middle");
    auto bottom = boost::make_shared<TestSuite>("bottom");
    auto deep = Leaf("deep");
    top.AddTest(middle);
    middle->AddTest(bottom);
    bottom->AddTest(deep);
    bottom->AddTest(Leaf("other"));
    EXPECT_TRUE(top.RemoveTest(deep));
    EXPECT_EQ(bottom->GetNumChildTests(), 1);
    EXPECT_FALSE(top.RemoveTest(deep));
    EXPECT_FALSE(top.AddTest(boost::shared_ptr<QorTest>()));

    // Listens on the former direct parent and then runs the removed leaf alone, so anything heard
    // would come from a connection left behind.
    RecordingListener listener;
    bottom->AddListener(listener);
    deep->RunTest();
    EXPECT_TRUE(listener.heard.empty());
}

TEST(TestSuite, ATestAddedTwiceRunsTwiceAndStaysRelayedUntilItsLastEntryIsRemoved)
{
    TestSuite suite("S");
    auto twice = Leaf("t");
    suite.AddTest(twice);
    suite.AddTest(twice);
    EXPECT_EQ(suite.GetNumChildTests(), 2);
    QorTest::Results results;
    suite.RunTest(results);
    EXPECT_EQ(NamesOf(results), (std::vector<std::string>{"t", "t"}));

    RecordingListener listener;
    suite.AddListener(listener);
    EXPECT_TRUE(suite.RemoveTest(twice));
    twice->RunTest();
    // One entry is left, and a run is heard once, as four notifications and not eight.
    EXPECT_EQ(listener.heard, (std::vector<std::string>{"t:1", "t:2", "t:3", "t:4"}));

    // Emptied so that the notifications from the run above do not hide whether the last removal
    // ended the relay.
    listener.heard.clear();
    EXPECT_TRUE(suite.RemoveTest(twice));
    twice->RunTest();
    EXPECT_TRUE(listener.heard.empty());
}

TEST(TestSuite, ClearStopsListeningToEveryChild)
{
    TestSuite suite("S");
    auto leaf = Leaf("t");
    suite.AddTest(leaf);
    RecordingListener listener;
    suite.AddListener(listener);
    suite.Clear();
    EXPECT_EQ(suite.GetNumChildTests(), 0);
    // The local pointer keeps the leaf alive after Clear, so it can still run and show that the
    // suite no longer relays it.
    leaf->RunTest();
    EXPECT_TRUE(listener.heard.empty());
}

namespace {

// A suite whose constructor registers its one method the way the library's suites do.
class CountingSuite : public TestSuite {
public:
    static int constructed;
    int runs = 0;

    CountingSuite() : TestSuite("Counting")
    {
        ++constructed;
        // The methods stored in the suite point back at the suite. The deleter passed here keeps
        // that pointer from owning it; with the default one, the last copy to go would delete a
        // suite that may live on the stack, as in the first test below.
        const boost::shared_ptr<CountingSuite> self(this, Qor::Core::NoDelete());
        AddTest(boost::make_shared<Qor::Core::TestMethod<CountingSuite>>("Count", &CountingSuite::Count, self));
        AddTest(boost::make_shared<Qor::Core::TestMethod<CountingSuite>>("Fail", &CountingSuite::Fail, self));
    }

    void Count() { ++runs; }
    void Fail() { throw QorTest::Failure("runs == 0"); }
};

int CountingSuite::constructed = 0;

} // namespace

TEST(TestMethod, CallsTheMemberOnTheSuiteAndTurnsItsOutcomeIntoTheResult)
{
    // The counter is static and shared by the tests that follow, so each of them sets it to zero
    // first.
    CountingSuite::constructed = 0;
    CountingSuite suite;
    QorTest::Results results;
    EXPECT_EQ(suite.RunTest(results), Result::eFAILED);
    EXPECT_EQ(suite.runs, 1);
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0].GetType(), Result::ePASSED);
    EXPECT_EQ(results[0].GetText(), "");
    EXPECT_EQ(results[1].GetType(), Result::eFAILED);
    EXPECT_EQ(results[1].GetText(), "runs == 0");
    // Still one construction after both methods ran: they worked on the suite they were given and
    // made no other.
    EXPECT_EQ(CountingSuite::constructed, 1);
}

// The suite is made when the method is constructed, before any run. The count stays at 1 because
// that suite's constructor passes a pointer to itself to its own methods, so they make no further
// suites.
TEST(TestMethod, WithoutASuiteItMakesAndOwnsACompleteOne)
{
    CountingSuite::constructed = 0;
    Qor::Core::TestMethod<CountingSuite> method("Count", &CountingSuite::Count, boost::shared_ptr<CountingSuite>());
    EXPECT_EQ(CountingSuite::constructed, 1);
    EXPECT_EQ(method.RunTest(), Result::ePASSED);
}
