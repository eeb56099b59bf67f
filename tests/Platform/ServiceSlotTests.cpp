// ServiceSlotTests.cpp - finding a service, and withdrawing it while other threads still call it.
#include "Platform/ServiceSlot.h"
#include "TestSupport/Watchdog.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

using Qor::Platform::ServiceSlot;
using TestSupport::BecomesTrue;

namespace {

// Holds a call inside a service until it is opened.
class Gate {
public:
    void Enter()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_entered = true;
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return m_open; });
    }
    bool WaitEntered()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(60), [this] { return m_entered; });
    }
    void Open()
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_entered = false;
    bool m_open = false;
};

// A service of the tests' own, with a member on the heap that its destructor frees; each Tag is a
// slot of its own.
template <int Tag> class Service {
public:
    using Slot = ServiceSlot<Service>;
    static constexpr int kValue = 7;

    explicit Service(std::atomic<int>& destroyed, bool fails = false) : m_destroyed(destroyed), m_value(new int(kValue))
    {
        if (fails) {
            delete m_value;
            throw std::runtime_error("construction fails");
        }
    }
    ~Service()
    {
        delete m_value;
        ++m_destroyed;
    }
    Service(const Service&) = delete;
    Service& operator=(const Service&) = delete;

    // kValue, or -1 when the call is refused.
    int Value() const
    {
        const typename Slot::Call call(this);
        return call ? *m_value : -1;
    }
    // Stays inside until the gate opens, then answers Value() from inside.
    int HoldThenValue(Gate& gate) const
    {
        const typename Slot::Call call(this);
        if (!call) {
            return -1;
        }
        gate.Enter();
        return Value();
    }
    // Quiesces the slot from inside a call; false when the call is refused.
    bool QuiesceFromInside() const
    {
        const typename Slot::Call call(this);
        if (call) {
            Slot::Quiesce();
        }
        return static_cast<bool>(call);
    }
    bool WithdrawFromInside() const
    {
        const typename Slot::Call call(this);
        return call && Slot::Withdraw();
    }

private:
    std::atomic<int>& m_destroyed;
    int* m_value;
};

// The withdrawal's limit for the length of a test.
class WaitLimit {
public:
    explicit WaitLimit(std::chrono::milliseconds limit) { Qor::Platform::SetWithdrawalWaitLimit(limit); }
    ~WaitLimit() { Qor::Platform::SetWithdrawalWaitLimit(std::chrono::seconds(2)); }
    WaitLimit(const WaitLimit&) = delete;
    WaitLimit& operator=(const WaitLimit&) = delete;
};

template <class S> S* CreatePublished(std::atomic<int>& destroyed)
{
    S* const service = S::Slot::Create(destroyed);
    S::Slot::Publish();
    return service;
}

// A published service of type S with a call of another thread held inside it.
template <class S> class HeldCall {
public:
    explicit HeldCall(std::atomic<int>& destroyed)
        : service(CreatePublished<S>(destroyed)), m_holder([this] { m_inner = service->HoldThenValue(m_gate); })
    {
    }
    ~HeldCall() { Release(); }
    HeldCall(const HeldCall&) = delete;
    HeldCall& operator=(const HeldCall&) = delete;

    bool Entered() { return m_gate.WaitEntered(); }
    // Lets the call go on and waits for its end; what it answered from inside.
    int Release()
    {
        m_gate.Open();
        if (m_holder.joinable()) {
            m_holder.join();
        }
        return m_inner;
    }

    S* const service;

private:
    Gate m_gate;
    int m_inner = 0;
    std::thread m_holder;
};

} // namespace

TEST(ServiceSlot, LookupFindsTheServiceFromItsPublicationUntilItsWithdrawal)
{
    using S = Service<1>;
    std::atomic<int> destroyed{0};
    EXPECT_EQ(S::Slot::Get(), nullptr);
    S* const service = S::Slot::Create(destroyed);
    ASSERT_NE(service, nullptr);
    EXPECT_EQ(S::Slot::Get(), nullptr);
    S::Slot::Publish();
    EXPECT_EQ(S::Slot::Get(), service);
    EXPECT_EQ(service->Value(), S::kValue);
    EXPECT_TRUE(S::Slot::Withdraw());
    EXPECT_EQ(S::Slot::Get(), nullptr);
    EXPECT_EQ(destroyed.load(), 1);
    EXPECT_EQ(service->Value(), -1); // a pointer kept from before the withdrawal
    EXPECT_FALSE(S::Slot::Withdraw());
    EXPECT_EQ(destroyed.load(), 1);
}

TEST(ServiceSlot, WithdrawalWaitsForTheCallInsideWhichMayStillCallTheService)
{
    using S = Service<2>;
    const WaitLimit limit(std::chrono::minutes(1));
    std::atomic<int> destroyed{0};
    HeldCall<S> held(destroyed);
    ASSERT_TRUE(held.Entered());
    std::atomic<bool> withdrawn{false};
    std::thread withdrawal([&] { withdrawn.store(S::Slot::Withdraw()); });
    EXPECT_TRUE(BecomesTrue([] { return S::Slot::Get() == nullptr; }));
    EXPECT_EQ(held.service->Value(), -1); // a new call from another thread
    EXPECT_EQ(destroyed.load(), 0);
    EXPECT_EQ(held.Release(), S::kValue);
    withdrawal.join();
    EXPECT_TRUE(withdrawn.load());
    EXPECT_EQ(destroyed.load(), 1);
}

TEST(ServiceSlot, CallStillInsideAfterTheLimitKeepsTheServiceWhole)
{
    using S = Service<3>;
    const WaitLimit limit(std::chrono::milliseconds(10));
    std::atomic<int> destroyed{0};
    HeldCall<S> held(destroyed);
    ASSERT_TRUE(held.Entered());
    EXPECT_FALSE(S::Slot::Withdraw());
    EXPECT_EQ(S::Slot::Get(), nullptr);
    EXPECT_EQ(held.service->Value(), -1);
    EXPECT_EQ(S::Slot::Create(destroyed), nullptr); // the storage stays taken
    EXPECT_EQ(held.Release(), S::kValue);
    EXPECT_EQ(destroyed.load(), 0);
}

TEST(ServiceSlot, WithdrawalFromInsideKeepsTheServiceWhole)
{
    using S = Service<4>;
    std::atomic<int> destroyed{0};
    S* const service = CreatePublished<S>(destroyed);
    EXPECT_FALSE(service->WithdrawFromInside());
    EXPECT_EQ(S::Slot::Get(), nullptr);
    EXPECT_EQ(service->Value(), -1);
    EXPECT_EQ(destroyed.load(), 0);
}

TEST(ServiceSlot, ObjectsBuiltElsewhereAreNeverRefused)
{
    using S = Service<5>;
    std::atomic<int> destroyed{0};
    const S own(destroyed);
    CreatePublished<S>(destroyed);
    ASSERT_TRUE(S::Slot::Withdraw());
    EXPECT_EQ(own.Value(), S::kValue);
    EXPECT_FALSE(own.WithdrawFromInside()); // nothing left to withdraw
}

TEST(ServiceSlot, NextServiceTakesTheStorageOfOneTornDown)
{
    using S = Service<6>;
    std::atomic<int> destroyed{0};
    S* const first = CreatePublished<S>(destroyed);
    ASSERT_TRUE(S::Slot::Withdraw());
    S* const second = S::Slot::Create(destroyed);
    EXPECT_EQ(second, first);
    EXPECT_EQ(S::Slot::Get(), nullptr);
    S::Slot::Publish();
    EXPECT_EQ(S::Slot::Get(), second);
    EXPECT_EQ(first->Value(), S::kValue); // a pointer kept from the first reaches the second
    EXPECT_TRUE(S::Slot::Withdraw());
    EXPECT_EQ(destroyed.load(), 2);
}

TEST(ServiceSlot, ConstructorThatThrowsLeavesTheStorageFree)
{
    using S = Service<7>;
    std::atomic<int> destroyed{0};
    EXPECT_THROW(S::Slot::Create(destroyed, true), std::runtime_error);
    EXPECT_EQ(S::Slot::Get(), nullptr);
    S* const service = CreatePublished<S>(destroyed);
    ASSERT_NE(service, nullptr);
    EXPECT_EQ(service->Value(), S::kValue);
    EXPECT_TRUE(S::Slot::Withdraw());
}

TEST(ServiceSlot, QuiescenceWaitsForTheCallsBegunBeforeItWhileLaterOnesGoOn)
{
    using S = Service<9>;
    const WaitLimit limit(std::chrono::minutes(10));
    std::atomic<int> destroyed{0};
    HeldCall<S> held(destroyed);
    ASSERT_TRUE(held.Entered());
    std::atomic<bool> quiesced{false};
    std::thread quiescence([&] {
        S::Slot::Quiesce();
        quiesced.store(true);
    });
    EXPECT_EQ(TestSupport::FinishWithin([&] { return held.service->Value(); }, "a call during a quiescence"), S::kValue);
    EXPECT_FALSE(quiesced.load());
    held.Release();
    quiescence.join();
    EXPECT_TRUE(quiesced.load());
    EXPECT_TRUE(S::Slot::Withdraw());
}

TEST(ServiceSlot, QuiescenceFromInsideACallDoesNotWaitForThatCall)
{
    using S = Service<10>;
    const WaitLimit limit(std::chrono::minutes(10));
    std::atomic<int> destroyed{0};
    S* const service = CreatePublished<S>(destroyed);
    EXPECT_TRUE(TestSupport::FinishWithin([&] { return service->QuiesceFromInside(); }, "a quiescence from inside"));
    EXPECT_TRUE(S::Slot::Withdraw());
}

// Every call through a pointer read before the withdrawal sees the service whole or is refused,
// and once refused stays refused.
TEST(ServiceSlot, CallsRacingTheWithdrawalSeeTheServiceWholeOrNotAtAll)
{
    using S = Service<8>;
    constexpr int kThreads = 8;
    const WaitLimit limit(std::chrono::minutes(1));
    std::atomic<int> destroyed{0};
    S* const service = CreatePublished<S>(destroyed);
    std::array<std::atomic<int>, kThreads> calls{};
    std::array<bool, kThreads> consistent{};
    std::vector<std::thread> callers;
    for (int index = 0; index < kThreads; ++index) {
        callers.emplace_back([&, index] {
            bool refused = false;
            bool whole = true;
            while (!refused) {
                const int value = service->Value();
                refused = value == -1;
                whole = whole && (refused || value == S::kValue);
                calls[index].fetch_add(1);
            }
            consistent[index] = whole && service->Value() == -1;
        });
    }
    for (const std::atomic<int>& count : calls) {
        EXPECT_TRUE(BecomesTrue([&count] { return count.load() >= 100; }));
    }
    EXPECT_TRUE(S::Slot::Withdraw());
    for (std::thread& caller : callers) {
        caller.join();
    }
    for (int index = 0; index < kThreads; ++index) {
        EXPECT_TRUE(consistent[index]) << index;
    }
    EXPECT_EQ(destroyed.load(), 1);
}
