// TEST_ioWriterCycles.h - the cycles of the I/O suite's threaded tests: a writer thread, a reader here.
// clang-format off: the failure text is the check's source text, spacing included.
#pragma once

#include "Infrastructure/QorCore/Elapse.h"
#include "Infrastructure/QorCore/TestCheck.h"
#include "Infrastructure/QorCore/Thread.h"

#include <boost/shared_ptr.hpp>

#include <string>

// Ten cycles, each with a new WriterTask (a Task with DoTests(boost::shared_ptr<Thread>)) run as
// the writer on a new thread named `threadName`, started without waiting, while DoTests reads on
// the calling thread; each writer's thread must have ended within 5 s once its reader returns. A
// failure ends the cycles.
template <class WriterTask> void RunWriterCycles(const std::string& threadName)
{
    for (int cycle = 0; cycle < 10; ++cycle) {
        const boost::shared_ptr<WriterTask> task(new WriterTask);
        const boost::shared_ptr<Qor::Core::Thread> spThread = Qor::Core::Thread::Create(threadName);
        spThread->Start(task, Qor::Core::Elapse(0, Qor::Core::Elapse::Seconds));
        task->DoTests(spThread);
        const Qor::Core::Elapse timeout(5, Qor::Core::Elapse::Seconds);
        TEST_CHECK( spThread->WaitFor( &timeout ) );
    }
}
