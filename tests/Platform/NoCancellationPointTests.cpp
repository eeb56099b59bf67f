// NoCancellationPointTests.cpp - calls that may run inside a cancellable wait or task but are
// noexcept, so a pending cancellation must not land in them.
#include "Platform/DebugOutput.h"
#include "Platform/ThreadId.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <pthread.h>

using namespace Qor::Platform;

namespace {

struct PendingCancellation {
    std::function<void()> call;
    std::atomic<bool> returned{false};
};

// Makes its own cancellation pending, then makes the call.
void* CallWhileCancelled(void* argument)
{
    PendingCancellation& pending = *static_cast<PendingCancellation*>(argument);
    pthread_cancel(pthread_self());
    pending.call();
    pending.returned = true;
    return nullptr;
}

} // namespace

TEST(NoCancellationPoint, NoexceptCallsReturnWithACancellationPending)
{
    struct Case {
        const char* name;
        std::function<void()> call;
    };
    const Case cases[] = {
        // A mutex waiter asks about the owner's liveness between the slices of its wait.
        {"thread liveness", [] { EXPECT_TRUE(ThreadIsAlive(CurrentThreadId())); }},
        // Failed assertions and warnings are written from any thread.
        {"debug text", [] { OutputDebugString("QorCore test: debug text with a cancellation pending"); }},
    };
    for (const Case& c : cases) {
        PendingCancellation pending{c.call};
        pthread_t thread;
        ASSERT_EQ(0, pthread_create(&thread, nullptr, &CallWhileCancelled, &pending)) << c.name;
        void* result = nullptr;
        ASSERT_EQ(0, pthread_join(thread, &result)) << c.name;
        EXPECT_NE(PTHREAD_CANCELED, result) << c.name;
        EXPECT_TRUE(pending.returned.load()) << c.name;
    }
}
