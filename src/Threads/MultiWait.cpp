// MultiWait.cpp - a group of waiters released together.
#include "Infrastructure/QorCore/MultiWait.h"

#include "Infrastructure/QorCore/Lock.h"
#include "Platform/CancellationDisabled.h"
#include "Threads/MultiWaitProbe.h"
#include "Threads/UnboundedWait.h"

#include <chrono>
#include <thread>

namespace Qor {
namespace Core {

namespace {

// Leaves the count of threads inside a wait as its last touch of the gate, also when unwound.
class Inside {
public:
    explicit Inside(std::atomic<std::int32_t>& inside) : m_inside(inside) { m_inside.fetch_add(1); }
    ~Inside() { m_inside.fetch_sub(1); }
    Inside(const Inside&) = delete;
    Inside& operator=(const Inside&) = delete;

private:
    std::atomic<std::int32_t>& m_inside;
};

} // namespace

// The semaphore starts without permits, so waiters block until releaseWaiters posts.
MultiWait::MultiWait() : Semaphore(0), m_waiters(0), m_inside(0) {}

MultiWait::~MultiWait()
{
    const Platform::CancellationDisabled noCancellation;
    // The waiters are released before the wait for m_inside, as they could not leave otherwise.
    // The wait ends after five seconds even if some thread is still inside.
    releaseWaiters();
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (m_inside.load() != 0 && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void MultiWait::addWaiter()
{
    const Lock lock(m_mutex, UnboundedWait());
    ++m_waiters;
}

bool MultiWait::wait(Elapse* timeout)
{
    // Declared first and so destroyed last: the destructor sees this thread until it has finished
    // with the semaphore and the mutex.
    const Inside inside(m_inside);
    addWaiter();
    if (timeout == nullptr) {
        Semaphore::Wait();
        return true;
    }
    return Semaphore::TimedWait(*timeout);
}

void MultiWait::releaseWaiters()
{
    const Lock lock(m_mutex, UnboundedWait());
    if (m_waiters != 0) {
        // One permit per counted waiter, with the count reset under the same lock. A thread that
        // has been counted but does not yet wait finds its permit stored; one arriving later
        // belongs to the next release.
        Post(m_waiters);
        m_waiters = 0;
    }
}

std::uint32_t MultiWaitCountedWaiters(const MultiWait& gate)
{
    const Lock lock(gate.m_mutex, UnboundedWait());
    return gate.m_waiters;
}

} // namespace Core
} // namespace Qor
