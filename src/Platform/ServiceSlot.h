// ServiceSlot.h - where a process-wide service is found, and how it is withdrawn while other threads
// may still be using it.
//
// Finding. A service's static Instance() returns ServiceSlot<T>::Get(): the published service, or
// null before it is published and from the moment its withdrawal begins. The registry of globals
// creates, publishes and withdraws its services this way, and the debug-help provider does the
// same for itself; the providers of the hooks in UpwardCalls.h are created and published this way.
// A service of type T made any other way is never published (a test may hand one out with
// Substitute).
//
// Withdrawal, the one rule for every service. Get() hands out a raw pointer, which a caller may
// have read just before the withdrawal and use just after it. So:
// - The published service is built in the slot's own static storage (Create), which is trivially
//   destructible and stays valid until the library is unmapped; so does the count of the calls
//   inside it, kept beside it.
// - Every operation of T that reaches the service's members opens with a Call on `this` and gives
//   its empty answer when the Call is refused. A call on the slot's service counts as inside while
//   it runs; it is refused once the withdrawal has begun, unless its thread is inside already (a
//   nested call, a handler on a thread the service runs, the thread that tears it down). A call on
//   any other object of type T always enters, uncounted.
// - Withdraw() empties the slot, refuses new calls and waits up to two seconds for the calls inside
//   to end; then it destroys the service in place: its members are torn down, and the storage
//   takes the next service of the type that is created (a pointer kept from the old one reaches the
//   new one). When calls are still inside after the wait, or the withdrawing thread is inside
//   itself, the service is kept whole for the rest of the process, so those calls finish on live
//   members, and the library stays mapped (unless its unload has begun already: see ModulePin.h).
// - Quiesce() waits, within the same limit, for the calls inside the service that began before it
//   (a call of its own thread excepted), while later calls go on; quiescences of one slot run one
//   after the other. A listener that the service has just removed waits so before it is destroyed,
//   for the broadcasts that copied it before the removal.
#pragma once

#include "Infrastructure/QorCore/Export.h"
#include "Platform/ModulePin.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <new>
#include <type_traits>
#include <utility>

namespace Qor {
namespace Platform {

// The calls inside one slot's service, counted in two epochs, so that a wait may be for the calls
// begun before it while later ones go on. Trivially destructible.
struct CallCounts {
    std::atomic<std::uint32_t> inside[2] = {{0}, {0}};
    std::atomic<std::uint32_t> epoch{0};
    // Held while a quiescence waits, so that two do not turn the epoch under each other.
    std::mutex quiescing;
};

// The waits below take cancellation disabled and last at most the withdrawal's limit.
// Whether every call counted has ended.
QORCORE_INTERNAL bool WaitUntilNoCallInside(CallCounts& counts) noexcept;
// Turns the epoch, then waits until the calls of the earlier one have ended but the caller's own
// (`ownEpoch`, or none when it is not inside: any other value).
QORCORE_INTERNAL void WaitForEarlierCalls(CallCounts& counts, std::uint32_t ownEpoch) noexcept;
// Replaces the withdrawal's limit, two seconds until then (for tests).
QORCORE_INTERNAL void SetWithdrawalWaitLimit(std::chrono::milliseconds limit) noexcept;

template <class T> class ServiceSlot {
public:
    // The published service, or null.
    static T* Get() noexcept { return s_published.load(std::memory_order_acquire); }

    // Builds the service in the slot's storage with `args`; null, building nothing, while the
    // storage holds another (live, or kept whole). An exception of the constructor goes to the
    // caller and leaves the storage free. The service is of type Impl: T itself or, in the slot of
    // an interface T (with a virtual destructor), an implementation of it that adds no members, so
    // that it fits the storage with its T part at the start.
    template <class Impl = T, class... Args> static T* Create(Args&&... args)
    {
        static_assert(std::is_base_of<T, Impl>::value, "the service must be a T");
        static_assert(std::is_same<Impl, T>::value ||
                          (std::has_virtual_destructor<T>::value && sizeof(Impl) == sizeof(T) && alignof(Impl) == alignof(T)),
                      "an implementation must add no members to an interface with a virtual destructor");
        int expected = kVacant;
        if (!s_state.compare_exchange_strong(expected, kLive)) {
            return nullptr;
        }
        try {
            return ::new (static_cast<void*>(s_storage)) Impl(std::forward<Args>(args)...);
        } catch (...) {
            s_state.store(kVacant);
            throw;
        }
    }

    // Makes the service built by Create the one that Get() hands out.
    static void Publish() noexcept
    {
        if (s_state.load() == kLive) {
            s_published.store(Service(), std::memory_order_release);
        }
    }

    // Withdraws the service built by Create, published or not (see the rule above); true when it
    // was destroyed, false when it is kept whole or there was none.
    static bool Withdraw() noexcept
    {
        s_published.store(nullptr);
        int expected = kLive;
        if (!s_state.compare_exchange_strong(expected, kWithdrawn)) {
            return false;
        }
        if (t_depth == 0 && WaitUntilNoCallInside(s_calls)) {
            ++t_depth; // the destructor may call the service's own operations
            Service()->~T();
            --t_depth;
            s_state.store(kVacant);
            return true;
        }
        s_state.store(kKept);
        PinLibraryInMemory();
        return false;
    }

    // For tests: Get() hands out `substitute` (null for none) instead of what it handed out, until
    // the next Substitute, Publish or Withdraw; returns what it handed out before. Calls on a
    // substitute enter uncounted, so it must outlive every call that may have read it.
    static T* Substitute(T* substitute) noexcept { return s_published.exchange(substitute); }

    // See the rule above; a call of this thread that is inside the service is not waited for.
    static void Quiesce() noexcept { WaitForEarlierCalls(s_calls, t_depth > 0 ? t_epoch : kNoEpoch); }

    // One call of an operation of T on `service`, for its length (see the rule above).
    class Call {
    public:
        explicit Call(const T* service) noexcept
            : m_counted(static_cast<const void*>(service) == s_storage), m_entered(true)
        {
            if (!m_counted) {
                return;
            }
            if (t_depth > 0) {
                ++t_depth;
                return;
            }
            // Counted before the state is read, as the withdrawal sets the state before it reads the
            // count: either the call sees the withdrawal or the withdrawal waits for the call.
            const std::uint32_t epoch = s_calls.epoch.load();
            s_calls.inside[epoch].fetch_add(1);
            if (s_state.load() != kLive) {
                s_calls.inside[epoch].fetch_sub(1);
                m_counted = false;
                m_entered = false;
                return;
            }
            t_depth = 1;
            t_epoch = epoch;
        }
        ~Call()
        {
            if (m_counted && --t_depth == 0) {
                s_calls.inside[t_epoch].fetch_sub(1);
            }
        }
        Call(const Call&) = delete;
        Call& operator=(const Call&) = delete;

        // Whether the call entered; when it did not, the operation must not touch the service.
        explicit operator bool() const noexcept { return m_entered; }

    private:
        bool m_counted;
        bool m_entered;
    };

private:
    // Vacant: the storage holds nothing. Live: it holds the service, which takes calls. Withdrawn:
    // calls are refused while the withdrawal drains and tears down. Kept: left whole for good.
    enum State { kVacant, kLive, kWithdrawn, kKept };
    static constexpr std::uint32_t kNoEpoch = 2;

    static T* Service() noexcept { return std::launder(reinterpret_cast<T*>(s_storage)); }

    // Sized where it is defined, so that the slot may be named while T is still incomplete.
    static unsigned char s_storage[];
    static std::atomic<T*> s_published;
    static std::atomic<int> s_state;
    static CallCounts s_calls;
    // The calling thread's depth of counted calls into the slot's service, and the epoch its
    // outermost one is counted in.
    static thread_local std::uint32_t t_depth;
    static thread_local std::uint32_t t_epoch;
};

template <class T> alignas(T) unsigned char ServiceSlot<T>::s_storage[sizeof(T)];
template <class T> std::atomic<T*> ServiceSlot<T>::s_published{nullptr};
template <class T> std::atomic<int> ServiceSlot<T>::s_state{ServiceSlot<T>::kVacant};
template <class T> CallCounts ServiceSlot<T>::s_calls;
template <class T> thread_local std::uint32_t ServiceSlot<T>::t_depth = 0;
template <class T> thread_local std::uint32_t ServiceSlot<T>::t_epoch = 0;

} // namespace Platform
} // namespace Qor
