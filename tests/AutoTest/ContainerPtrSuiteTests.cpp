// ContainerPtrSuiteTests.cpp - the container-pointer suite's watch for a label destroyed twice.
#include "AutoTest/TEST_container_ptr.h"

#include <gtest/gtest.h>

using Result = Qor::Core::Test::Result;

// Destroys two watchers with the same label, so that the second destruction sets the shared flag,
// then runs the suite and expects both of its tests to fail on it. The flag stays set, so a later
// run of the suite in this process would fail too.
TEST(ContainerPtrSuite, ALabelDestroyedTwiceFailsTheFlagCheckOfBothTests)
{
    delete new DestructorWatcher("twice");
    EXPECT_FALSE(DestructorWatcher::GetDoubleDestroyFlag());
    delete new DestructorWatcher("twice");
    ASSERT_TRUE(DestructorWatcher::GetDoubleDestroyFlag());

    TEST_container_ptr suite;
    Qor::Core::Test::Results results;
    suite.RunTest(results);
    ASSERT_EQ(results.size(), 2u);
    for (const Result& result : results) {
        EXPECT_EQ(result.GetType(), Result::eFAILED) << result.GetTestName();
        EXPECT_EQ(result.GetText(), "!DestructorWatcher::GetDoubleDestroyFlag()") << result.GetTestName();
    }
    EXPECT_TRUE(DestructorWatcher::GetDoubleDestroyFlag()) << "the flag is never cleared";
}
