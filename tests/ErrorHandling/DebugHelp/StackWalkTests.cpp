// StackWalkTests.cpp - the provider's walk from a place walked before hands back, frame by frame,
// the addresses and registers of the first walk from there, on this thread, on another one and
// through a signal handler's frame.
#include "Infrastructure/QorCore/MicrosoftDebugHelp.h"
#include "Infrastructure/QorCore/PathName.h"
#include "Infrastructure/QorCore/SystemLibrary.h"
#include "Platform/CaptureContext.h"
#include "Platform/DebugHelpApi.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <sched.h>
#include <thread>
#include <vector>

namespace StackWalk {

using namespace Qor::Platform;

// What one call of StackWalk64 handed back: the frame's addresses, then the registers it set.
using Walked = std::array<DWORD64, 12>;

Walked Record(const STACKFRAME64& frame, const CONTEXT& context)
{
    return {frame.AddrPC.Offset, frame.AddrReturn.Offset, frame.AddrFrame.Offset, frame.AddrStack.Offset,
            context.Rip,         context.Rsp,             context.Rbp,            context.Rbx,
            context.R12,         context.R13,             context.R14,            context.R15};
}

StackWalk64Function ProviderWalk()
{
    static const auto library = [] {
        const auto folder = std::filesystem::read_symlink("/proc/self/exe").parent_path();
        return Qor::Core::SystemLibrary::Load(
            Qor::Core::PathName((folder / "libQorDebugHelp.so").string(), Qor::Core::PathName::UNIX));
    }();
    return library ? library->GetFunction<StackWalk64Function>("StackWalk64") : nullptr;
}

std::vector<Walked> WalkFrom(CONTEXT context)
{
    std::vector<Walked> frames;
    STACKFRAME64 frame = {};
    while (frames.size() < 256 && ProviderWalk()(kIMAGE_FILE_MACHINE_AMD64, nullptr, nullptr, &frame, &context, nullptr,
                                                  nullptr, nullptr, nullptr)) {
        frames.push_back(Record(frame, context));
    }
    return frames;
}

// Written after each call, so that no call becomes a jump that leaves its caller's frame out.
volatile int g_after = 0;

// Walks twice from one context captured `depth` frames down: the first walk meets the place for
// the first time, the second one walks from it again.
__attribute__((noinline)) void WalkTwiceAtDepth(int depth, std::vector<Walked>* walks)
{
    if (depth > 0) {
        WalkTwiceAtDepth(depth - 1, walks);
        g_after = g_after + 1;
        return;
    }
    CONTEXT context;
    std::memset(&context, 0, sizeof context);
    RtlCaptureContext(&context);
    walks[0] = WalkFrom(context);
    walks[1] = WalkFrom(context);
}

// A signal handler captures its context `depth` frames down and waits there, without a call that
// is not async-signal-safe, until another thread has walked its stack.
enum HandlerState { kIdle, kCaptured, kWalked };
std::atomic<int> g_handlerState{kIdle};
CONTEXT g_handlerContext;

__attribute__((noinline)) void WaitInHandlerAtDepth(int depth)
{
    if (depth > 0) {
        WaitInHandlerAtDepth(depth - 1);
        g_after = g_after + 1;
        return;
    }
    std::memset(&g_handlerContext, 0, sizeof g_handlerContext);
    RtlCaptureContext(&g_handlerContext);
    g_handlerState.store(kCaptured);
    while (g_handlerState.load() != kWalked) {
        ::sched_yield();
    }
}

void WaitInHandler(int) { WaitInHandlerAtDepth(2); }

__attribute__((noinline)) void RaiseSignalAtDepth(int depth)
{
    if (depth > 0) {
        RaiseSignalAtDepth(depth - 1);
        g_after = g_after + 1;
        return;
    }
    std::raise(SIGUSR1);
}

void ExpectSameWalks(const std::vector<Walked>* walks, std::size_t atLeast)
{
    EXPECT_GE(walks[0].size(), atLeast);
    ASSERT_EQ(walks[0].size(), walks[1].size());
    for (std::size_t i = 0; i < walks[0].size(); ++i) {
        EXPECT_EQ(walks[0][i], walks[1][i]) << "frame " << i;
    }
}

struct Case {
    const char* name;
    int depth;
    bool otherThread;
};

TEST(ProviderStackWalk, WalkFromAPlaceWalkedBeforeHandsBackTheFirstWalksFrames)
{
    ASSERT_TRUE(MSWindows::DebugHelp::Instance());
    ASSERT_NE(nullptr, ProviderWalk());
    const Case cases[] = {{"leaf", 0, false}, {"deep", 12, false}, {"other thread", 0, true}, {"other thread, deep", 7, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Walked> walks[2];
        if (c.otherThread) {
            std::thread([&] { WalkTwiceAtDepth(c.depth, walks); }).join();
        } else {
            WalkTwiceAtDepth(c.depth, walks);
        }
        ExpectSameWalks(walks, static_cast<std::size_t>(c.depth) + 2);
    }
}

// The walk reads the stack of a thread stopped in its signal handler, through the signal frame into
// the frames that raised the signal.
TEST(ProviderStackWalk, WalkThroughASignalHandlersFrameHandsBackTheFirstWalksFrames)
{
    ASSERT_TRUE(MSWindows::DebugHelp::Instance());
    ASSERT_NE(nullptr, ProviderWalk());
    struct sigaction action = {};
    struct sigaction previous = {};
    action.sa_handler = WaitInHandler;
    ASSERT_EQ(0, ::sigaction(SIGUSR1, &action, &previous));
    g_handlerState.store(kIdle);
    std::thread raising([] { RaiseSignalAtDepth(3); });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (g_handlerState.load() != kCaptured && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::yield();
    }
    const bool captured = g_handlerState.load() == kCaptured;
    std::vector<Walked> walks[2];
    if (captured) {
        walks[0] = WalkFrom(g_handlerContext);
        walks[1] = WalkFrom(g_handlerContext);
    }
    g_handlerState.store(kWalked);
    raising.join();
    ::sigaction(SIGUSR1, &previous, nullptr);
    ASSERT_TRUE(captured);
    // The handler's frames, the signal frame, then raise and the frames that raised the signal.
    ExpectSameWalks(walks, 3 + 1 + 4);
}

} // namespace StackWalk
