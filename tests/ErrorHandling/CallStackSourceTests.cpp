// CallStackSourceTests.cpp - how a raised error takes the call stack that the installed source captures.
#include "ErrorHandling/CallStackSource.h"
#include "Infrastructure/QorCore/Error.h"
#include "TestSupport/ExpectRaised.h"

#include <gtest/gtest.h>

using namespace Qor::Core;

namespace {

AlertInfo::ContextStackPtr g_captured;
int g_requestedDepth = 0;

AlertInfo::ContextStackPtr CapturedStack(int maxDepth)
{
    g_requestedDepth = maxDepth;
    return g_captured;
}

// Installs CapturedStack for the length of a test.
class CallStackSourceTest : public ::testing::Test {
protected:
    void SetUp() override { m_previous = InstallCallStackSource(&CapturedStack); }
    void TearDown() override
    {
        InstallCallStackSource(m_previous);
        g_captured.reset();
    }

private:
    CallStackSource m_previous = nullptr;
};

TEST_F(CallStackSourceTest, RaisedErrorAdoptsTheCapturedStack)
{
    g_captured.reset(new AlertInfo::ContextStack(2, CodeContext("frame.cpp", 7)));
    const auto raised = TestSupport::ExpectRaised<InvalidParameter>(
        [] { InvalidParameter("name", 1).RaiseError(QOR_CODE_CONTEXT(), "Qor.Tests.CallStack"); });
    ASSERT_TRUE(raised);
    EXPECT_EQ(g_captured.get(), raised->GetCallStack().get());
    EXPECT_EQ(100, g_requestedDepth);
}

TEST_F(CallStackSourceTest, NoCaptureLeavesTheErrorWithoutCallStack)
{
    const auto raised = TestSupport::ExpectRaised<InvalidParameter>(
        [] { InvalidParameter("name", 1).RaiseError(QOR_CODE_CONTEXT(), "Qor.Tests.CallStack"); });
    ASSERT_TRUE(raised);
    EXPECT_FALSE(raised->GetCallStack());
}

} // namespace
