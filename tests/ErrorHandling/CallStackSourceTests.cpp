// CallStackSourceTests.cpp - how a raised error takes the call stack that the published source captures.
#include "Infrastructure/QorCore/Error.h"
#include "Platform/UpwardCalls.h"
#include "TestSupport/ExpectRaised.h"
#include "TestSupport/SubstitutedProvider.h"

#include <gtest/gtest.h>

using namespace Qor::Core;

namespace {

// Publishes a substitute call stack source, raises an error and checks which stack the error
// carries. A test fills g_captured beforehand, or leaves it null for a source with nothing to
// give; Capture() hands it out and notes the depth asked for.
AlertInfo::ContextStackPtr g_captured;
int g_requestedDepth = 0;

class CapturedStack : public Qor::Platform::CallStackSource {
public:
    AlertInfo::ContextStackPtr Capture(int maxDepth) override
    {
        g_requestedDepth = maxDepth;
        return g_captured;
    }
};

// Substitutes CapturedStack for the length of a test.
class CallStackSourceTest : public ::testing::Test {
protected:
    // The global outlives the fixture, so a stack left here would reach the test that expects
    // none.
    void TearDown() override { g_captured.reset(); }

private:
    CapturedStack m_source;
    // Declared after m_source, so the source exists before it is published and is still there when
    // the substitution ends.
    TestSupport::SubstitutedProvider<Qor::Platform::CallStackSource> m_substitute{&m_source};
};

TEST_F(CallStackSourceTest, RaisedErrorAdoptsTheCapturedStack)
{
    g_captured.reset(new AlertInfo::ContextStack(2, CodeContext("frame.cpp", 7)));
    const auto raised = TestSupport::ExpectRaised<InvalidParameter>(
        [] { InvalidParameter("name", 1).RaiseError(QOR_CODE_CONTEXT(), "Qor.Tests.CallStack"); });
    ASSERT_TRUE(raised);
    // Compares addresses: the error must share the captured stack, not hold an equal copy.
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
