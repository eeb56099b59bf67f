// RaisedExceptionTests.cpp - a structured exception raised without a fault, on a thread with the
// translator: thrown as the error of its code, with the call stack of the raise.
#include "Infrastructure/QorCore/SEHError.h"
#include "Platform/FaultHooks.h"
#include "Platform/RaiseException.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

using namespace Qor::Core;

namespace {

volatile int g_returned = 0;

// Each is a frame of its own.
__attribute__((noinline)) void RaiseReadAtZero()
{
    const std::uintptr_t information[] = {0, 0};
    Qor::Platform::RaiseException(0xC0000005, 0, 2, information);
}

// Goes on after the call, so that the call does not become a jump.
__attribute__((noinline)) void CallTheRaise()
{
    RaiseReadAtZero();
    ++g_returned;
}

std::vector<std::string> FunctionsOf(const AlertInfo::ContextStackPtr& frames)
{
    std::vector<std::string> names;
    for (const CodeContext& frame : *frames) {
        names.push_back(frame.Get(CodeContext::sFUNCTION));
    }
    return names;
}

} // namespace

TEST(RaisedStructuredException, IsTheTranslatedErrorWithTheCallStackThroughItsCallers)
{
    ASSERT_NE(Qor::Platform::CurrentSETranslator(), nullptr) << "the thread that loaded the library translates";
    try {
        CallTheRaise();
        FAIL() << "nothing was thrown";
    } catch (const MSWindows::AccessViolation& error) {
        EXPECT_EQ(error.GetData(AlertInfo::sMESSAGE).rfind("Illegal read from virtual address 0 from 0x", 0), 0u)
            << error.GetData(AlertInfo::sMESSAGE);
        ASSERT_TRUE(error.GetCallStack()) << "the provider lies beside this program";
        const std::vector<std::string> names = FunctionsOf(error.GetCallStack());
        const auto raise = std::find(names.begin(), names.end(), "{anonymous}::RaiseReadAtZero");
        ASSERT_NE(raise, names.end()) << testing::PrintToString(names);
        ASSERT_GE(names.end() - raise, 3) << testing::PrintToString(names);
        EXPECT_EQ(raise[1], "{anonymous}::CallTheRaise") << testing::PrintToString(names);
        EXPECT_NE(raise[2].find("IsTheTranslatedErrorWithTheCallStackThroughItsCallers"), std::string::npos)
            << testing::PrintToString(names);
    }
    EXPECT_EQ(g_returned, 0);
}
