// ExpectRaisedTests.cpp - checking raised errors and handing them back.
#include "TestSupport/ExpectRaised.h"

#include "Infrastructure/QorCore/Error.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <stdexcept>

using Qor::Core::InvalidParameter;
using Qor::Core::LogicError;
using Qor::Core::OSError;
using TestSupport::ExpectRaised;

namespace {

// Checks that ExpectRaised calls a function, hands back the error it raises if that is of the
// expected class or a derived one, and otherwise records a test failure and returns an empty
// result. The two helpers raise library errors, while lambdas raise nothing, a standard exception
// or a plain int. Expected failures are intercepted through GoogleTest's own test support, so they
// can be compared without failing the run.
void RaiseInvalidParameter() { InvalidParameter("units", "8").RaiseError(QOR_CODE_CONTEXT(), "Qor.Test.Support", false); }

void RaiseOSError() { OSError("refused").RaiseError(QOR_CODE_CONTEXT(), "Qor.Test.Support", false); }

} // namespace

TEST(ExpectRaised, ReturnsTheRaisedErrorForFurtherChecks)
{
    const auto error = ExpectRaised<InvalidParameter>(&RaiseInvalidParameter);
    // The assertion ends the test on an empty result, because the next lines dereference it.
    ASSERT_TRUE(error);
    EXPECT_EQ("units", error->GetData(InvalidParameter::sNAME));
    EXPECT_EQ("8", error->GetData(InvalidParameter::sVALUE));
    EXPECT_EQ("Qor.Test.Support", error->GetData(Qor::Core::AlertInfo::sLOG_NAME));
}

TEST(ExpectRaised, AcceptsAClassDerivedFromTheExpectedOne)
{
    const auto error = ExpectRaised<LogicError>(&RaiseInvalidParameter);
    ASSERT_TRUE(error);
    EXPECT_EQ("units", error->GetData(InvalidParameter::sNAME));
}

TEST(ExpectRaised, NothingOrSomethingElseRaisedIsAFailureWithAnEmptyResult)
{
    // The inner EXPECT_FALSE proves the result empty: a non-empty one would add a second failure,
    // and EXPECT_NONFATAL_FAILURE accepts exactly one.
    EXPECT_NONFATAL_FAILURE(EXPECT_FALSE(ExpectRaised<InvalidParameter>([] {})), "nothing was raised");
    // The classes are listed from base to derived by their mangled names, where the digits are
    // lengths, as in 7 for OSError; the text therefore holds only for compilers with this naming
    // scheme.
    EXPECT_NONFATAL_FAILURE(EXPECT_FALSE(ExpectRaised<InvalidParameter>(&RaiseOSError)),
                            "caught an error of the classes \"N3Qor4Core5ErrorE=>N3Qor4Core7OSErrorE\": refused");
    EXPECT_NONFATAL_FAILURE(EXPECT_FALSE(ExpectRaised<LogicError>([] { throw std::runtime_error("plain"); })),
                            "caught a St13runtime_error: plain");
    EXPECT_NONFATAL_FAILURE(EXPECT_FALSE(ExpectRaised<LogicError>([] { throw 7; })),
                            "caught an exception of an unknown class");
}

TEST(ExpectRaised, FailureIsReportedAtTheCallersLine)
{
    ::testing::TestPartResultArray failures;
    {
        // The inner block limits the interception to one call; the checks after it must report
        // their own failures normally.
        const ::testing::ScopedFakeTestPartResultReporter reporter(
            ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
        ExpectRaised<LogicError>([] {});
    }
    // The call stands two lines above this one, so a line inserted or removed between them
    // requires a new offset.
    const int line = __LINE__ - 2;
    ASSERT_EQ(1, failures.size());
    EXPECT_STREQ(__FILE__, failures.GetTestPartResult(0).file_name());
    EXPECT_EQ(line, failures.GetTestPartResult(0).line_number());
}
