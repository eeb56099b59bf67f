// CallStackRepeatTests.cpp - call stacks walked again from places walked before: the same frames,
// modules unloaded and loaded in between, and many threads walking at once.
#include "Infrastructure/QorCore/Error.h"
#include "Infrastructure/QorCore/MicrosoftDebugHelp.h"
#include "Infrastructure/QorCore/SystemLibrary.h"
#include "Infrastructure/QorCore/XMLWriter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <sstream>
#include <thread>
#include <vector>

using namespace Qor::Core;

namespace Repeat {

// Counted after each call, so that no call becomes a jump that leaves its caller's frame out;
// atomic, since many threads raise here at once.
std::atomic<int> g_after{0};

// Raises `depth` frames down and hands back the caught error's call stack.
__attribute__((noinline)) AlertInfo::ContextStackPtr RaiseAtDepth(int depth)
{
    if (depth == 0) {
        try {
            InvalidParameter("depth", 0).RaiseError(QOR_CODE_CONTEXT(), "Qor.Tests.CallStack");
        } catch (const Error& error) {
            return error.GetCallStack();
        }
        return AlertInfo::ContextStackPtr();
    }
    AlertInfo::ContextStackPtr stack = RaiseAtDepth(depth - 1);
    g_after.fetch_add(1, std::memory_order_relaxed);
    return stack;
}

} // namespace Repeat

namespace {

std::string LeafOf(const std::string& path) { return std::filesystem::path(path).filename().string(); }

std::string XMLOf(const AlertInfo::ContextStack& frames)
{
    std::ostringstream out;
    XMLWriter writer;
    for (const CodeContext& frame : frames) {
        frame.ToXML(writer, out);
    }
    return out.str();
}

// The innermost frames are the raising function's, one per depth.
void ExpectRaisedAtDepth(const AlertInfo::ContextStack& frames, std::size_t depth)
{
    ASSERT_GT(frames.size(), depth);
    for (std::size_t i = 0; i <= depth; ++i) {
        EXPECT_EQ("Repeat::RaiseAtDepth", frames[i].Get(CodeContext::sFUNCTION)) << "frame " << i;
        EXPECT_EQ("CallStackRepeatTests.cpp", LeafOf(frames[i].Get(CodeContext::sFILE))) << "frame " << i;
    }
}

TEST(CallStackRepeat, RepeatedRaiseShowsTheFirstRaisesFrames)
{
    ASSERT_TRUE(MSWindows::DebugHelp::Instance());
    // Both raises from one call site, so that every frame is at the same place.
    AlertInfo::ContextStackPtr stacks[2];
    for (AlertInfo::ContextStackPtr& stack : stacks) {
        stack = Repeat::RaiseAtDepth(3);
    }
    const AlertInfo::ContextStackPtr& first = stacks[0];
    const AlertInfo::ContextStackPtr& again = stacks[1];
    ASSERT_TRUE(first);
    ASSERT_TRUE(again);
    ExpectRaisedAtDepth(*first, 3);
    ASSERT_EQ(first->size(), again->size());
    for (std::size_t i = 0; i < first->size(); ++i) {
        EXPECT_EQ((*first)[i].GetContextInfo(), (*again)[i].GetContextInfo()) << "frame " << i;
        EXPECT_EQ((*first)[i].GetVariables(), (*again)[i].GetVariables()) << "frame " << i;
    }
    EXPECT_EQ(XMLOf(*first), XMLOf(*again));
}

AlertInfo::ContextStackPtr RaisedFrom(const boost::shared_ptr<SystemLibrary>& module, const char* function)
{
    try {
        module->GetFunction<void (*)()>(function)();
    } catch (const Error& error) {
        return error.GetCallStack();
    }
    return AlertInfo::ContextStackPtr();
}

void ExpectRaisedIn(const AlertInfo::ContextStackPtr& stack, const char* function, const char* file, const char* module)
{
    ASSERT_TRUE(stack);
    ASSERT_FALSE(stack->empty());
    EXPECT_EQ(function, stack->front().Get(CodeContext::sFUNCTION));
    EXPECT_EQ(file, LeafOf(stack->front().Get(CodeContext::sFILE)));
    EXPECT_EQ(LeafOf(module), stack->front().Get("Module"));
}

// The second module has the same code as the first and is usually mapped where the first was: an
// answer kept from the first would name the first's function.
TEST(CallStackRepeat, ModuleLoadedWhereAnUnloadedOneWasIsResolvedAnew)
{
    ASSERT_TRUE(MSWindows::DebugHelp::Instance());
    auto module = SystemLibrary::Load(PathName(RAISING_MODULE, PathName::UNIX));
    ASSERT_TRUE(module);
    ExpectRaisedIn(RaisedFrom(module, "RaiseFromModule"), "RaiseFromModule", "RaisingModule.cpp", RAISING_MODULE);
    module.reset();
    module = SystemLibrary::Load(PathName(OTHER_RAISING_MODULE, PathName::UNIX));
    ASSERT_TRUE(module);
    for (int raise = 0; raise < 2; ++raise) {
        ExpectRaisedIn(RaisedFrom(module, "RaiseFromOtherModule"), "RaiseFromOtherModule", "OtherRaisingModule.cpp",
                       OTHER_RAISING_MODULE);
    }
}

TEST(CallStackRepeat, ThreadsWalkingAtOnceEachSeeTheirFirstFrames)
{
    ASSERT_TRUE(MSWindows::DebugHelp::Instance());
    constexpr int kThreads = 8;
    constexpr int kRaises = 10;
    std::vector<std::string> firsts(kThreads);
    std::vector<int> differing(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &firsts, &differing] {
            for (int i = 0; i < kRaises; ++i) {
                const AlertInfo::ContextStackPtr stack = Repeat::RaiseAtDepth(2 + t % 3);
                const std::string xml = stack ? XMLOf(*stack) : std::string();
                if (i == 0) {
                    firsts[t] = xml;
                } else if (xml != firsts[t]) {
                    ++differing[t];
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (int t = 0; t < kThreads; ++t) {
        EXPECT_EQ(0, differing[t]) << "thread " << t;
        EXPECT_NE(std::string::npos, firsts[t].find("Repeat::RaiseAtDepth")) << "thread " << t;
    }
}

} // namespace
