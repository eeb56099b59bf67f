// CallStackTests.cpp - call stacks of raised errors, walked through the provider beside this program.
#include "ErrorHandling/DebugHelp/CallStack.h"
#include "Infrastructure/QorCore/Error.h"
#include "Infrastructure/QorCore/MicrosoftDebugHelp.h"
#include "Infrastructure/QorCore/SystemLibrary.h"
#include "Platform/DebugHelpApi.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

using namespace Qor::Core;

namespace CallChain {

int g_raiseLine = 0;
int g_innerCallLine = 0;
int g_middleCallLine = 0;
// Written after each call, so no call becomes a jump that would leave its caller's frame out.
volatile int g_after = 0;

__attribute__((noinline)) void Inner()
{
    g_raiseLine = __LINE__ + 1;
    InvalidParameter("depth", 3).RaiseError(QOR_CODE_CONTEXT(), "Qor.Tests.CallStack");
}

__attribute__((noinline)) void Middle()
{
    g_innerCallLine = __LINE__ + 1;
    Inner();
    g_after = g_after + 1;
}

__attribute__((noinline)) void Outer()
{
    g_middleCallLine = __LINE__ + 1;
    Middle();
    g_after = g_after + 1;
}

__attribute__((noinline)) AlertInfo::ContextStackPtr RaisedStack()
{
    try {
        Outer();
    } catch (const Error& error) {
        return error.GetCallStack();
    }
    return AlertInfo::ContextStackPtr();
}

// Names with a template argument, a const qualifier and an operator.
template <class T> struct Holder {
    __attribute__((noinline)) T Raise(int value) const
    {
        InvalidParameter("value", value).RaiseError(QOR_CODE_CONTEXT(), "Qor.Tests.CallStack");
        return T();
    }
    __attribute__((noinline)) bool operator<(const Holder& other) const
    {
        Raise(1);
        g_after = g_after + 1;
        return this < &other;
    }
};

AlertInfo::ContextStackPtr RaisedInOperator()
{
    try {
        const Holder<long> a, b;
        g_after = a < b;
    } catch (const Error& error) {
        return error.GetCallStack();
    }
    return AlertInfo::ContextStackPtr();
}

} // namespace CallChain

namespace {

std::string LeafOf(const std::string& path) { return std::filesystem::path(path).filename().string(); }

void ExpectCallChain(const AlertInfo::ContextStackPtr& stack)
{
    ASSERT_TRUE(stack);
    ASSERT_GE(stack->size(), 4u);
    const std::string module = std::filesystem::read_symlink("/proc/self/exe").filename().string();
    const struct {
        const char* function;
        int line;
    } expected[] = {{"CallChain::Inner", CallChain::g_raiseLine},
                    {"CallChain::Middle", CallChain::g_innerCallLine},
                    {"CallChain::Outer", CallChain::g_middleCallLine}};
    for (std::size_t i = 0; i < 3; ++i) {
        const CodeContext& frame = (*stack)[i];
        EXPECT_EQ(expected[i].function, frame.Get(CodeContext::sFUNCTION)) << "frame " << i;
        EXPECT_EQ("CallStackTests.cpp", LeafOf(frame.Get(CodeContext::sFILE))) << "frame " << i;
        EXPECT_EQ(std::to_string(expected[i].line), frame.Get(CodeContext::sLINE)) << "frame " << i;
        EXPECT_EQ(module, frame.Get("Module")) << "frame " << i;
    }
    EXPECT_EQ("CallChain::RaisedStack", (*stack)[3].Get(CodeContext::sFUNCTION));
}

TEST(CallStack, RaisedErrorCarriesTheCallChainInnermostFirst)
{
    ASSERT_TRUE(MSWindows::DebugHelp::Instance());
    ExpectCallChain(CallChain::RaisedStack());
}

TEST(CallStack, FunctionNamesHaveNoParametersQualifiersOrReturnType)
{
    const AlertInfo::ContextStackPtr stack = CallChain::RaisedInOperator();
    ASSERT_TRUE(stack);
    ASSERT_GE(stack->size(), 2u);
    EXPECT_EQ("CallChain::Holder<long>::Raise", (*stack)[0].Get(CodeContext::sFUNCTION));
    EXPECT_EQ("CallChain::Holder<long>::operator<", (*stack)[1].Get(CodeContext::sFUNCTION));
}

TEST(CallStack, AnotherThreadWalksItsOwnStack)
{
    AlertInfo::ContextStackPtr stack;
    std::thread thread([&stack] { stack = CallChain::RaisedStack(); });
    thread.join();
    ExpectCallChain(stack);
    for (const CodeContext& frame : *stack) {
        EXPECT_NE("pthread_create.c", LeafOf(frame.Get(CodeContext::sFILE)));
    }
}

__attribute__((noinline)) AlertInfo::ContextStackPtr CaptureAtDepth(int depth, int maxDepth)
{
    if (depth == 0) {
        return MSWindows::DebugHelp::Instance()->CreateCallStack(maxDepth);
    }
    AlertInfo::ContextStackPtr stack = CaptureAtDepth(depth - 1, maxDepth);
    CallChain::g_after = CallChain::g_after + 1;
    return stack;
}

TEST(CallStack, ModuleLoadedAfterTheSymbolsHasItsFrames)
{
    ASSERT_TRUE(MSWindows::DebugHelp::Instance());
    const auto module = SystemLibrary::Load(PathName(RAISING_MODULE, PathName::UNIX));
    ASSERT_TRUE(module);
    AlertInfo::ContextStackPtr stack;
    try {
        module->GetFunction<void (*)()>("RaiseFromModule")();
    } catch (const Error& error) {
        stack = error.GetCallStack();
    }
    ASSERT_TRUE(stack);
    ASSERT_FALSE(stack->empty());
    EXPECT_EQ("RaiseFromModule", stack->front().Get(CodeContext::sFUNCTION));
    EXPECT_EQ("RaisingModule.cpp", LeafOf(stack->front().Get(CodeContext::sFILE)));
    EXPECT_EQ(LeafOf(RAISING_MODULE), stack->front().Get("Module"));
}

TEST(CallStack, DepthLimitKeepsTheInnermostFramesAndOneMore)
{
    ASSERT_TRUE(MSWindows::DebugHelp::Instance());
    const AlertInfo::ContextStackPtr deep = CaptureAtDepth(150, 100);
    ASSERT_TRUE(deep);
    ASSERT_EQ(101u, deep->size());
    for (const CodeContext& frame : *deep) {
        EXPECT_EQ("CaptureAtDepth", frame.Get(CodeContext::sFUNCTION).substr(frame.Get(CodeContext::sFUNCTION).rfind(':') + 1));
    }
    const AlertInfo::ContextStackPtr none = CaptureAtDepth(3, -1);
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->empty());
}

TEST(CallStack, OnlySourceFilesOutsideTheMachineryAreShown)
{
    const auto debugHelp = MSWindows::DebugHelp::Instance();
    ASSERT_TRUE(debugHelp);
    const struct {
        const char* file;
        bool shown;
    } cases[] = {{"/build/ERROR.CPP", false}, {"C:\\build\\ERROR.CPP", false}, {"/src/app.cpp", true},
                 {"/src/CallStack.cpp", false}, {"/src/AlertManagerHandlers.cpp", false},
                 {"/glibc/csu/libc-start.c", false}, {"/glibc/nptl/pthread_create.c", false}, {"", false}};
    for (const auto& c : cases) {
        Qor::Platform::IMAGEHLP_LINE64 line = {};
        line.FileName = const_cast<char*>(c.file);
        EXPECT_EQ(c.shown, debugHelp->IsSourceFileShown(line)) << c.file;
    }
    Qor::Platform::IMAGEHLP_LINE64 noFile = {};
    EXPECT_FALSE(debugHelp->IsSourceFileShown(noFile));
}

TEST(CallStack, FramesWithoutSymbolAreNamedByModuleOrBase)
{
    EXPECT_EQ("foo+4096", MSWindows::FallbackFunctionName("foo", 0x10000, 4096));
    EXPECT_EQ("0x7ff600000000+10", MSWindows::FallbackFunctionName("", 0x7ff600000000ull, 0x10));
    EXPECT_EQ("", MSWindows::FallbackFunctionName("", 0, 0x10));
}

} // namespace
