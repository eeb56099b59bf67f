// ThreadStopGuard.cpp - closing the pipe under a writer thread and waiting for the writer to end.
#include "AutoTest/ThreadStopGuard.h"

#include "Infrastructure/QorCore/Cancellation.h"
#include "Infrastructure/QorCore/Elapse.h"
#include "Platform/CancellationDisabled.h"

#include <utility>

using Qor::Core::Elapse;

ThreadStopGuard::ThreadStopGuard(boost::shared_ptr<Qor::Core::Thread> thread, Qor::Core::BinaryPipe& pipe)
    : m_thread(std::move(thread)), m_pipe(pipe)
{
}

// A stop request alone does not end a writer: the writers never look at it, and one blocked on a
// full pipe with the unbounded write time-out would stay inside the library for good. Closing the
// pipe ends its wait for room; the writer's 5 s poll for a reopened pipe ends within the 10 s.
ThreadStopGuard::~ThreadStopGuard()
{
    if (!m_thread) {
        return;
    }
    const Qor::Platform::CancellationDisabled noCancellation;
    Qor::Platform::CallSwallowing([this] {
        m_pipe.Close();
        m_thread->Stop(Elapse(0, Elapse::Seconds));
        const Elapse limit(10, Elapse::Seconds);
        m_thread->WaitFor(&limit);
    });
}
