// OsThread.h - one run of a system thread: its record, its launch, its cancellation and its end.
#pragma once

#include "Infrastructure/QorCore/Export.h"
#include "Infrastructure/QorCore/ThreadAnnotations.h"
#include "Platform/StdMutex.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>

namespace Qor {
namespace Platform {

// The record of one run, shared by the running thread and its owner. Nothing touches the system
// thread's handle or id once `ended` is set: Linux reuses both.
class QORCORE_INTERNAL OsThread {
public:
    // The exit code of a run that has not ended.
    static constexpr int kStillActive = 259;
    // The exit code of a run ended by Cancel.
    static constexpr int kKilled = 0xDEAD;

    enum class CancelResult { eCancelled, eEndedBefore, eTimedOut, eFailed };

    // The thread's body; it runs with cancellation disabled and returns the exit code.
    typedef std::function<int(OsThread& run)> Body;

    // Starts a thread running `body` with at least `stackBytes` of stack (see HostStackSize);
    // null when the system refuses (errno is kept). A joinable run must be joined.
    static std::shared_ptr<OsThread> Launch(std::uint32_t stackBytes, bool joinable, Body body);

    OsThread() = default;
    OsThread(const OsThread&) = delete;
    OsThread& operator=(const OsThread&) = delete;
    ~OsThread();

    // The thread's kernel id; 0 until the thread has stored it.
    std::uint32_t GetId() const { return m_tid.load(); }
    bool HasEnded() const;
    int GetExitCode() const { return m_exitCode.load(); }
    bool KillRequested() const;
    // Marks the run as having reached its task's own work (the owner's "running" stage).
    void MarkRunning() { m_running.store(true); }
    bool IsRunning() const { return m_running.load(); }

    // Waits at most `milliseconds` for the run to end; true when it has.
    bool WaitForEnd(std::uint32_t milliseconds) const;
    // Requests cancellation (deferred: it lands at the next cancellation point inside an enabled
    // window) and waits at most `milliseconds` for the end. A pending request stays pending.
    CancelResult Cancel(std::uint32_t milliseconds);
    // Applies a nice value to the thread while it runs; failures are ignored.
    void SetNice(int nice);
    // Joins a joinable run that has not been joined, unless called from the run itself.
    void Join();
    // Gives up joining a joinable run: the system frees it when it ends.
    void Detach();

private:
    friend struct OsThreadStart;
    void Began();
    void Ended(int exitCode);

    mutable StdMutex m_mutex;
    mutable std::condition_variable m_endChanged;
    unsigned long m_handle QOR_GUARDED_BY(m_mutex) = 0;
    bool m_joinable QOR_GUARDED_BY(m_mutex) = false;
    bool m_joined QOR_GUARDED_BY(m_mutex) = false;
    bool m_ended QOR_GUARDED_BY(m_mutex) = false;
    bool m_killRequested QOR_GUARDED_BY(m_mutex) = false;
    std::atomic<std::uint32_t> m_tid{0};
    std::atomic<bool> m_running{false};
    std::atomic<int> m_exitCode{kStillActive};
};

// While it lives, the calling thread can be cancelled; the previous state comes back after.
class QORCORE_INTERNAL CancellationEnabled {
public:
    CancellationEnabled() noexcept;
    ~CancellationEnabled();
    CancellationEnabled(const CancellationEnabled&) = delete;
    CancellationEnabled& operator=(const CancellationEnabled&) = delete;

private:
    int m_previous;
};

// Called on a cancellation's unwinding: clears what AddressSanitizer keeps of the calling thread's
// frames below the caller (left by the unwinding without their epilogues) and above it (to be left
// so): an unwinding skips the epilogues that would forget their marks, so the cleanups still to run
// would otherwise work on a stack taken for bad accesses. Does nothing in other builds.
QORCORE_INTERNAL void ForgetUnwoundFrames() noexcept;

// Runs `wait`, one of the library's waits that are cancellation points. A cancellation unwinding
// out of it forgets the unwound frames there (ForgetUnwoundFrames), before the unwinding leaves the
// library and runs the cleanups of the caller's frames (scope locks, catch blocks). `wait` runs
// holding what the caller holds (a lambda under a lock says so with QOR_REQUIRES).
template <class Wait> QOR_NO_THREAD_SAFETY_ANALYSIS decltype(auto) AtCancellationPoint(Wait&& wait)
{
    try {
        return std::forward<Wait>(wait)();
    } catch (...) {
        // Rethrows whatever it is: nothing is handled here.
        ForgetUnwoundFrames();
        throw;
    }
}

// The stack given to the system for a computed size: 0 (the system default) stays 0; anything else
// becomes at least 1 MiB, rounded up to whole MiB.
QORCORE_INTERNAL std::size_t HostStackSize(std::uint32_t computed);

// The nice value of a Windows thread priority (-15 ... 15) relative to the process's nice value
// when first asked, clamped to [-20, 19].
QORCORE_INTERNAL int NiceForWindowsPriority(int windowsPriority);
// The calling thread's nice value is set; failures (no privilege) are ignored.
QORCORE_INTERNAL void SetCurrentThreadNice(int nice);
// A thread's nice value as the system reports it; `fallback` when it cannot be read.
QORCORE_INTERNAL int ThreadNice(std::uint32_t threadId, int fallback);
// Names the calling thread for debuggers and /proc, cut to 15 bytes.
QORCORE_INTERNAL void SetCurrentThreadName(const std::string& name);

} // namespace Platform
} // namespace Qor
