// ThreadInternals.cpp - the internal accessors of Thread.
#include "Threads/ThreadInternals.h"

#include "Infrastructure/QorCore/Lock.h"
#include "Platform/OsThread.h"
#include "Threads/UnboundedWait.h"

namespace Qor {
namespace Core {

// Reads a Thread's private state for the library and its tests. The functions that look at a run
// load m_run atomically into a shared_ptr of their own, so that run stays alive for the call even
// if the Thread replaces it meanwhile; m_joinable is instead written under m_threadMutex.
int ThreadInternals::ExitCode(const Thread& thread)
{
    const std::shared_ptr<Platform::OsThread> run = std::atomic_load(&thread.m_run);
    return run ? run->GetExitCode() : Platform::OsThread::kStillActive;
}

bool ThreadInternals::KillRequested(const Thread& thread)
{
    const std::shared_ptr<Platform::OsThread> run = std::atomic_load(&thread.m_run);
    return run && run->KillRequested();
}

std::uint32_t ThreadInternals::ComputedStackSize(std::uint32_t request) { return Thread::TransformStackSize(request); }

std::size_t ThreadInternals::HostStackSize(std::uint32_t computed) { return Platform::HostStackSize(computed); }

void ThreadInternals::SetJoinable(Thread& thread, bool joinable)
{
    const Lock lock(thread.m_threadMutex, UnboundedWait());
    thread.m_joinable = joinable;
}

bool ThreadInternals::WaitForRunEnd(Thread& thread, std::uint32_t milliseconds)
{
    const std::shared_ptr<Platform::OsThread> run = std::atomic_load(&thread.m_run);
    // No run counts as an ended one: there is nothing to join.
    if (!run) {
        return true;
    }
    if (!run->WaitForEnd(milliseconds)) {
        return false;
    }
    // Reached only once WaitForEnd has reported the end, so `milliseconds` bounds the wait before
    // it.
    run->Join();
    return true;
}

void ThreadInternals::Detach(Thread& thread)
{
    if (const std::shared_ptr<Platform::OsThread> run = std::atomic_load(&thread.m_run)) {
        run->Detach();
    }
}

} // namespace Core
} // namespace Qor
