// ExpectEveryTestPasses.h - the check of the bridges that run a shipped self-test suite whole.
#pragma once

#include "Infrastructure/QorCore/TestFramework.h"
#include "SuiteRunner.h"

#include <gtest/gtest.h>

// Runs the suite and reports every failed or erroneous result with its test, text and place.
inline void ExpectEveryTestPasses(Qor::Core::Test& suite)
{
    using Result = Qor::Core::Test::Result;
    Qor::Core::Test::Results results;
    const Result::EType summary = suite.RunTest(results);
    for (const Result& result : results) {
        if (result.GetType() == Result::eFAILED || result.GetType() == Result::eTEST_ERROR) {
            ADD_FAILURE() << suite.GetName() << " / " << result.GetTestName() << " ("
                          << (result.GetType() == Result::eFAILED ? "failed" : "error") << "): " << result.GetText()
                          << SelfTest::PlaceOf(result);
        }
    }
    EXPECT_EQ(summary, Result::ePASSED);
}
