// ShutdownCancellationTests.cpp - a shut-down whose thread is cancelled while a singleton goes.
#include "Infrastructure/QorCore/Library.h"
#include "Infrastructure/QorCore/LogManager.h"
#include "Infrastructure/QorCore/Singleton.h"
#include "TestSupport/Watchdog.h"

#include <gtest/gtest.h>

#include <atomic>
#include <pthread.h>
#include <unistd.h>

namespace {

// A second thread runs Shutdown() and gets stuck in a singleton's Destroy(). The test cancels it
// there and checks that the thread ended by cancellation and that the log manager still exists.
// This flag tells the test that destruction has begun, so the cancel cannot land before Shutdown()
// reaches the singleton.
std::atomic<bool> g_destroyEntered{false};

// Its destruction never ends unless the thread is cancelled.
struct StuckSingleton : Qor::Core::Singleton<StuckSingleton> {
    void Destroy() override
    {
        g_destroyEntered.store(true);
        for (;;) {
            // A pending cancel takes effect here; the loop has no exit condition of its own.
            pthread_testcancel();
            usleep(1000);
        }
    }
};

void* CallShutdown(void*)
{
    Qor::Core::Shutdown();
    return nullptr;
}

} // namespace

TEST(ShutdownCancellation, CancellationInsideSingletonDestructionEndsTheThreadBeforeTheLogManagerGoes)
{
    StuckSingleton::Instance();
    pthread_t thread;
    ASSERT_EQ(pthread_create(&thread, nullptr, &CallShutdown, nullptr), 0);
    ASSERT_TRUE(TestSupport::BecomesTrue([] { return g_destroyEntered.load(); }));
    pthread_cancel(thread);
    void* result = nullptr;
    ASSERT_EQ(pthread_join(thread, &result), 0);
    EXPECT_EQ(result, PTHREAD_CANCELED);
    EXPECT_NE(Qor::Core::LogManager::Instance(), nullptr);
}
