// TestSuite.h - a test whose children are tests, run in order and followed through the suite.
#pragma once

#include "Infrastructure/QorCore/TestFramework.h"

#include <list>

namespace Qor {
namespace Core {

// A tree of tests. Running a suite runs every enabled child in the order added, whatever the
// outcomes before it, and records the children's results as the suite's own (leaves first, in tree
// order); a disabled child leaves no result. The suite listens to each child and relays every
// notification of the tree to its own listeners, naming the test it concerns; a custom
// notification arrives there as a plain Test::CustomNotification. The suite shares ownership of
// its children. No locks beyond the listener lists': one thread builds, runs and reads a tree.
class QORCORE_API TestSuite : public Test, public Test::Listener {
public:
    typedef std::list<boost::shared_ptr<Test>> Tests;

    explicit TestSuite(const std::string& name = "Unnamed Test Suite");
    // Releases the children.
    ~TestSuite() override;

    // Pass the text to the same operation of every child, in order.
    void ReadConfig(const std::string& config) override;
    void WriteConfig(const std::string& config) override;

    // Appends the child and listens to it; false for an empty pointer. A test added twice is
    // listed, run and counted twice.
    bool AddTest(boost::shared_ptr<Test> test);
    // Removes the first entry of that very test among the children, else the first found through
    // the child suites in order, depth first; the suite stops listening to the test once no entry
    // of it is left. False when the test is not in the tree.
    bool RemoveTest(boost::shared_ptr<Test> test);
    // Stops listening to every child and empties the list.
    void Clear();
    // Replaces the vector's content with the direct children, in order.
    void GetTests(std::vector<boost::shared_ptr<Test>>& tests) const;
    int GetNumChildTests() const { return static_cast<int>(m_tests.size()); }
    // The tests below the suite: child suites count themselves when countSuites is true; disabled
    // children, with everything below them, count only when includeDisabled is true.
    int GetTotalTests(bool countSuites, bool includeDisabled) const;

protected:
    const Result Execute() const override;

    // The relays of the children's notifications.
    void CustomNotification(const Test& test) override;
    void SettingUpTest(const Test& test) override;
    void ExecutingTest(const Test& test) override;
    void TestCompleted(const Test& test) override;
    void TearingDownTest(const Test& test) override;

private:
    void Relay(TestNotification::EKind kind, const Test& test);
    bool Holds(const boost::shared_ptr<Test>& test) const;

    Tests m_tests;
};

} // namespace Core
} // namespace Qor
