// ThreadStopGuard.h - ends the writer thread that a failed reader of the I/O suite leaves behind.
#pragma once

#include "Infrastructure/QorCore/BinaryPipe.h"
#include "Infrastructure/QorCore/Thread.h"

#include <boost/shared_ptr.hpp>

// Held by a reader while its writer thread sends through `pipe`. Destroyed while it still holds
// the thread, it closes the pipe (a writer blocked on it wakes, and its next write raises
// IOWriteToClosedPipe), requests a stop without waiting, then waits up to 10 s for the thread to
// end, so that no writer is left inside the pipe. It runs without cancellation and lets nothing
// out. The pipe must outlive the guard.
class QORCORE_INTERNAL ThreadStopGuard {
public:
    ThreadStopGuard(boost::shared_ptr<Qor::Core::Thread> thread, Qor::Core::BinaryPipe& pipe);
    ThreadStopGuard(const ThreadStopGuard&) = delete;
    ThreadStopGuard& operator=(const ThreadStopGuard&) = delete;
    ~ThreadStopGuard();

    // Drops the thread untouched: the reader has seen its writer through.
    void Release() { m_thread.reset(); }

private:
    boost::shared_ptr<Qor::Core::Thread> m_thread;
    Qor::Core::BinaryPipe& m_pipe;
};
