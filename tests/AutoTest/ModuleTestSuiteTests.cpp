// Tests of the module test suite's tree as GetModuleTestSuite builds it, without running it.
#include "Infrastructure/QorCore/ModuleTestSuite.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <string>
#include <vector>

using Qor::Core::TestSuite;
using QorTest = Qor::Core::Test;

namespace {

// Walks the suite tree that GetModuleTestSuite builds and compares its names, order and counts
// with fixed values, the names below being the root's direct children in order. Children copies
// out one level of the tree, and Walk uses it to go down all levels, keeping suite names apart
// from test names. Each test builds a root of its own and runs none of the suites. Adding,
// removing or moving a test therefore means changing the numbers and names here, while the last
// test looks only at how the library exports the entry function.
const std::vector<std::string> kSuiteNames{
    "Smart Pointer Tests",  "BadPixel Tests",        "PerformanceTimer Tests", "StringTools Tests",
    "PathName Tests",       "GraphAlgo Tests",       "container_ptr Tests",    "Notification Tests",
    "Encryption Tests",     "I/O Tests",             "UnitDescriptor Tests",   "UnitDictionary Tests",
    "UnitizedValue Tests",  "Error Handling Tests",  "Callback template & macro Tests", "Qor::Core::Time Tests"};

std::vector<boost::shared_ptr<QorTest>> Children(const TestSuite& suite)
{
    std::vector<boost::shared_ptr<QorTest>> children;
    suite.GetTests(children);
    return children;
}

// The names of the tests below `test` (suites and leaves apart), depth first.
void Walk(const QorTest& test, std::vector<std::string>& suites, std::vector<std::string>& leaves)
{
    // The cast gives null for anything that is not a suite, and such a test is recorded as a leaf.
    const auto* suite = dynamic_cast<const TestSuite*>(&test);
    if (suite == nullptr) {
        leaves.push_back(test.GetName());
        return;
    }
    // The suite's name goes in before those of its children, so the root comes first and the order
    // is that of a depth-first walk.
    suites.push_back(test.GetName());
    for (const boost::shared_ptr<QorTest>& child : Children(*suite)) {
        Walk(*child, suites, leaves);
    }
}

} // namespace

TEST(ModuleTestSuite, EveryCallBuildsANewRootNamedQorCoreTests)
{
    const boost::shared_ptr<TestSuite> first = GetModuleTestSuite();
    const boost::shared_ptr<TestSuite> second = GetModuleTestSuite();
    ASSERT_TRUE(first && second);
    EXPECT_NE(first, second);
    EXPECT_EQ(first->GetName(), "QorCore Tests");
    EXPECT_EQ(second->GetName(), "QorCore Tests");
    const std::vector<boost::shared_ptr<QorTest>> firstChildren = Children(*first);
    const std::vector<boost::shared_ptr<QorTest>> secondChildren = Children(*second);
    // The loop below uses one index for both lists, so a difference in size has to stop the test
    // here.
    ASSERT_EQ(firstChildren.size(), secondChildren.size());
    for (std::size_t i = 0; i < firstChildren.size(); ++i) {
        // The children must be new objects too: two roots that shared them would also share
        // whatever state a run leaves in them.
        EXPECT_NE(firstChildren[i], secondChildren[i]) << firstChildren[i]->GetName();
    }
}

TEST(ModuleTestSuite, HoldsItsSuitesInOrder)
{
    const boost::shared_ptr<TestSuite> root = GetModuleTestSuite();
    std::vector<std::string> names;
    for (const boost::shared_ptr<QorTest>& child : Children(*root)) {
        EXPECT_TRUE(child->IsTestSuite()) << child->GetName();
        EXPECT_TRUE(child->IsEnabled()) << child->GetName();
        names.push_back(child->GetName());
    }
    // Comparing whole vectors checks the number and the order of the suites as well as their
    // names.
    EXPECT_EQ(names, kSuiteNames);
}

TEST(ModuleTestSuite, TheIOSuiteEndsWithItsXMLSubSuiteOfTwoTests)
{
    const boost::shared_ptr<TestSuite> root = GetModuleTestSuite();
    boost::shared_ptr<TestSuite> io;
    for (const boost::shared_ptr<QorTest>& child : Children(*root)) {
        if (child->GetName() == "I/O Tests") {
            io = boost::dynamic_pointer_cast<TestSuite>(child);
        }
    }
    // Null both when no child has the name and when the child that has it is not a suite.
    ASSERT_TRUE(io);
    const std::vector<boost::shared_ptr<QorTest>> tests = Children(*io);
    ASSERT_EQ(tests.size(), 10u);
    const boost::shared_ptr<TestSuite> xml = boost::dynamic_pointer_cast<TestSuite>(tests.back());
    ASSERT_TRUE(xml);
    EXPECT_EQ(xml->GetName(), "XML Tests");
    EXPECT_EQ(xml->GetTotalTests(true, true), 2);
    // Nine of the ten entries are tests and the tenth is the XML suite with two, so the total is 9
    // + 2 = 11. The XML suite itself is not counted.
    EXPECT_EQ(io->GetTotalTests(false, false), 11);
}

TEST(ModuleTestSuite, LeavesOutTheExportedSuitesThatAClientRunsItself)
{
    std::vector<std::string> suites;
    std::vector<std::string> leaves;
    Walk(*GetModuleTestSuite(), suites, leaves);
    for (const char* name : {"Qor::Core::Thread Tests", "QorRWMutex Tests", "Qor::Core::Dictionary Tests"}) {
        // Only suite names are searched, so a single test with one of these names would not count.
        EXPECT_EQ(std::count(suites.begin(), suites.end(), name), 0) << name;
    }
}

TEST(ModuleTestSuite, HoldsEveryTestOfItsSuitesInDepthFirstOrder)
{
    const boost::shared_ptr<TestSuite> root = GetModuleTestSuite();
    std::vector<std::string> suites;
    std::vector<std::string> leaves;
    Walk(*root, suites, leaves);
    EXPECT_EQ(root->GetTotalTests(false, false), 82);
    // The walk must reach the same 82 tests as the root's own count. Stopping on a difference also
    // keeps front and back from being called on an empty list.
    ASSERT_EQ(leaves.size(), 82u);
    EXPECT_EQ(leaves.front(), "Test default construction/destruction");
    EXPECT_EQ(leaves.back(), "Test Elapse");
}

// A client that loads the library by hand finds the entry under its plain name.
TEST(ModuleTestSuite, IsExportedUnderItsUndecoratedName)
{
    Dl_info info{};
    // Finds the file from which the running function was loaded; dladdr returns 0 when the address
    // belongs to no loaded object.
    ASSERT_NE(::dladdr(reinterpret_cast<void*>(&GetModuleTestSuite), &info), 0);
    EXPECT_NE(std::string(info.dli_fname).find("libQorCore.so"), std::string::npos) << info.dli_fname;
    // RTLD_NOLOAD gives a handle only if the library is already in the process, so no second copy
    // is loaded. The handle still counts as a reference, which the dlclose at the end gives back.
    void* const library = ::dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(library, nullptr) << info.dli_fname;
    // A name decorated by C++ would not be found under this plain text, and dlsym would return
    // null.
    EXPECT_EQ(::dlsym(library, "GetModuleTestSuite"), reinterpret_cast<void*>(&GetModuleTestSuite));
    ::dlclose(library);
}
