// OsThread.cpp - runs of POSIX threads: launch, deferred cancellation, nice values and names.
#include "Platform/OsThread.h"

#include "Platform/ThreadFaults.h"
#include "Platform/ThreadId.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <pthread.h>
#include <sys/resource.h>
#include <type_traits>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

namespace Qor {
namespace Platform {

// Runs a body on a POSIX thread and keeps a record of that run, which the launcher and the new
// thread share. Launch creates the thread under the record's lock; Entry, on the new thread,
// stores the thread id, runs the body and lets a RunEnd guard publish the exit code however the
// body is left. Cancel and SetNice check m_ended under the lock before they touch the thread,
// while Join and Detach share m_joined, so the handle is given up once. The free functions at the
// end deal with stack sizes, nice values and thread names.
static_assert(std::is_same<pthread_t, unsigned long>::value, "the record keeps the handle as unsigned long");

// What the new thread is handed; it takes it over at once.
struct OsThreadStart {
    class RunEnd;

    // The thread's own reference, so the record outlives a launcher that drops its pointer.
    std::shared_ptr<OsThread> run;
    OsThread::Body body;

    static void* Entry(void* argument);
};

// Ends the run when the body returns or is unwound by a cancellation.
class OsThreadStart::RunEnd {
public:
    explicit RunEnd(OsThread& run) : m_run(run) {}
    ~RunEnd();
    RunEnd(const RunEnd&) = delete;
    RunEnd& operator=(const RunEnd&) = delete;

    void Returned(int code)
    {
        m_code = code;
        m_returned = true;
    }

private:
    OsThread& m_run;
    int m_code = OsThread::kStillActive;
    // Stays false when the body is unwound, since Returned is then not reached.
    bool m_returned = false;
};

namespace {

constexpr std::size_t kMiB = 1024 * 1024;

} // namespace

void* OsThreadStart::Entry(void* argument)
{
    // A new thread starts with cancellation enabled. From here a request stays pending until the
    // state is enabled again, as CancellationEnabled does, and then acts at a cancellation point.
    pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, nullptr);
    pthread_setcanceltype(PTHREAD_CANCEL_DEFERRED, nullptr);
    std::unique_ptr<OsThreadStart> start(static_cast<OsThreadStart*>(argument));
    const std::shared_ptr<OsThread> run = std::move(start->run);
    run->Began();
    BeginThreadFaultTranslation();
    // Declared after run, so it is destroyed first and still finds the record alive.
    RunEnd end(*run);
    {
        // Destroyed before the run counts as ended, on a cancellation too.
        const OsThread::Body body = std::move(start->body);
        start.reset();
        end.Returned(body(*run));
    }
    return nullptr;
}

// A body that returned 7 ends the run with 7; an unwound one ends it with kKilled if Cancel had
// asked for that, else with -1.
OsThreadStart::RunEnd::~RunEnd()
{
    ForgetUnwoundFrames();
    EndThreadFaultTranslation();
    // Unwound: a kill, or a cancellation or pthread_exit that is not ours (PTHREAD_CANCELED).
    m_run.Ended(m_returned ? m_code : (m_run.KillRequested() ? OsThread::kKilled : -1));
}

// On failure the result is empty and errno holds the error of pthread_create, set last so that the
// clean-up cannot overwrite it.
std::shared_ptr<OsThread> OsThread::Launch(std::uint32_t stackBytes, bool joinable, Body body)
{
    const std::shared_ptr<OsThread> run = std::make_shared<OsThread>();
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setdetachstate(&attributes, joinable ? PTHREAD_CREATE_JOINABLE : PTHREAD_CREATE_DETACHED);
    if (const std::size_t size = HostStackSize(stackBytes)) {
        pthread_attr_setstacksize(&attributes, size);
    }
    OsThreadStart* start = new OsThreadStart{run, std::move(body)};
    int result = 0;
    {
        // The record's lock covers the creation, so the handle is set before anyone may use it.
        const StdLock guard(run->m_mutex);
        run->m_joinable = joinable;
        pthread_t handle = 0;
        // Once this succeeds, Entry owns start. The thread may already be running, but Ended needs
        // the lock held here, so the run cannot count as ended before its handle is stored.
        result = pthread_create(&handle, &attributes, &OsThreadStart::Entry, start);
        run->m_handle = handle;
    }
    pthread_attr_destroy(&attributes);
    if (result != 0) {
        delete start;
        errno = result;
        return std::shared_ptr<OsThread>();
    }
    return run;
}

// Releases a joinable thread that was neither joined nor detached. This may run on the thread
// itself when its own reference is the last one; a thread may detach itself.
OsThread::~OsThread()
{
    if (m_joinable && !m_joined && m_handle != 0) {
        pthread_detach(m_handle);
    }
}

void OsThread::Began() { m_tid.store(CurrentThreadId()); }

// The code is stored before m_ended is set, so whoever sees the run ended also finds its exit
// code.
void OsThread::Ended(int exitCode)
{
    const StdLock guard(m_mutex);
    m_exitCode.store(exitCode);
    m_ended = true;
    m_endChanged.notify_all();
}

bool OsThread::HasEnded() const
{
    const StdLock guard(m_mutex);
    return m_ended;
}

bool OsThread::KillRequested() const
{
    const StdLock guard(m_mutex);
    return m_killRequested;
}

bool OsThread::WaitForEnd(std::uint32_t milliseconds) const
{
    StdUniqueLock guard(m_mutex);
    // One fixed deadline, so that early wake-ups do not lengthen the wait; the predicate also
    // covers a run that ended before the wait began.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    return AtCancellationPoint([&]() QOR_REQUIRES(m_mutex) {
        return m_endChanged.wait_until(guard.Native(), deadline, [this]() QOR_REQUIRES(m_mutex) { return m_ended; });
    });
}

// Waits only after releasing the lock, because Ended needs it. eCancelled means that the run ended
// in time, even if the body returned by itself after the request.
OsThread::CancelResult OsThread::Cancel(std::uint32_t milliseconds)
{
    {
        const StdLock guard(m_mutex);
        // While the lock is held and m_ended is false the thread cannot get past Ended, so its
        // handle is still valid, detached or not.
        if (m_ended) {
            return CancelResult::eEndedBefore;
        }
        m_killRequested = true;
        if (const int result = pthread_cancel(m_handle)) {
            errno = result;
            return CancelResult::eFailed;
        }
    }
    return WaitForEnd(milliseconds) ? CancelResult::eCancelled : CancelResult::eTimedOut;
}

// Linux applies the value to the one thread with this id. An ended run is skipped because the
// kernel may have given its id to another thread, and id 0 means that Began has not run yet.
void OsThread::SetNice(int nice)
{
    const StdLock guard(m_mutex);
    if (!m_ended && m_tid.load() != 0) {
        const int savedErrno = errno;
        setpriority(PRIO_PROCESS, static_cast<id_t>(m_tid.load()), nice);
        errno = savedErrno;
    }
}

// The first caller claims the join under the lock but joins outside it, since the ending thread
// takes the lock in Ended. Later callers return at once without waiting, and so does the thread
// itself, which would otherwise wait for its own end.
void OsThread::Join()
{
    pthread_t handle = 0;
    {
        const StdLock guard(m_mutex);
        if (!m_joinable || m_joined || pthread_equal(m_handle, pthread_self())) {
            return;
        }
        m_joined = true;
        handle = m_handle;
    }
    pthread_join(handle, nullptr);
}

void OsThread::Detach()
{
    const StdLock guard(m_mutex);
    if (m_joinable && !m_joined) {
        m_joined = true;
        pthread_detach(m_handle);
    }
}

// Remembers the state it found and puts it back at the end of the scope, so such scopes can be
// nested.
CancellationEnabled::CancellationEnabled() noexcept : m_previous(PTHREAD_CANCEL_DISABLE)
{
    pthread_setcancelstate(PTHREAD_CANCEL_ENABLE, &m_previous);
}

CancellationEnabled::~CancellationEnabled() { pthread_setcancelstate(m_previous, nullptr); }

// Above the caller the frames are still live but all of them are left by the unwinding, which ends
// the thread: AddressSanitizer itself clears that part before every throw.
__attribute__((noinline)) void ForgetUnwoundFrames() noexcept
{
#if defined(__SANITIZE_ADDRESS__)
    constexpr std::uintptr_t kUnwoundBytes = 256 * 1024;
    const std::uintptr_t here = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
    pthread_attr_t attributes;
    void* low = nullptr;
    std::size_t size = 0;
    if (pthread_getattr_np(pthread_self(), &attributes) == 0) {
        pthread_attr_getstack(&attributes, &low, &size);
        pthread_attr_destroy(&attributes);
    }
    const std::uintptr_t stackLow = reinterpret_cast<std::uintptr_t>(low);
    const std::uintptr_t bottom = std::max(stackLow, here - kUnwoundBytes);
    // Without known stack bounds the region stops at this frame; with them it reaches up to the
    // high end of the stack.
    const std::uintptr_t top = size != 0 && here < stackLow + size ? stackLow + size : here;
    if (bottom < top) {
        __asan_unpoison_memory_region(reinterpret_cast<void*>(bottom), top - bottom);
    }
#endif
}

// 0 stays 0, which Launch takes as the default size. Other sizes are rounded up to whole MiB: 1
// gives 1 MiB and 1048577 gives 2 MiB.
std::size_t HostStackSize(std::uint32_t computed)
{
    if (computed == 0) {
        return 0;
    }
    const std::size_t rounded = (static_cast<std::size_t>(computed) + kMiB - 1) / kMiB * kMiB;
    return std::max(kMiB, rounded);
}

// The offset is added to the main thread's nice value, read once at the first call. With a base of
// 5, priority -2 gives 15, and -15 gives 24, clamped to 19.
int NiceForWindowsPriority(int windowsPriority)
{
    static const int base = getpriority(PRIO_PROCESS, static_cast<id_t>(getpid()));
    int offset = 0;
    switch (windowsPriority) {
    case -15: offset = 19; break;
    case -2: offset = 10; break;
    case -1: offset = 5; break;
    case 1: offset = -5; break;
    case 2: offset = -10; break;
    case 15: offset = -20; break;
    default: offset = 0; break;
    }
    return std::clamp(base + offset, -20, 19);
}

void SetCurrentThreadNice(int nice)
{
    const int savedErrno = errno;
    setpriority(PRIO_PROCESS, static_cast<id_t>(CurrentThreadId()), nice);
    errno = savedErrno;
}

int ThreadNice(std::uint32_t threadId, int fallback)
{
    const int savedErrno = errno;
    // -1 is a valid nice value, so only errno, cleared beforehand, can show a failure.
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, static_cast<id_t>(threadId));
    const bool failed = errno != 0;
    errno = savedErrno;
    return failed ? fallback : nice;
}

void SetCurrentThreadName(const std::string& name)
{
    // Linux refuses names longer than 15 bytes, so a longer one is cut rather than lost.
    pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
}

} // namespace Platform
} // namespace Qor
