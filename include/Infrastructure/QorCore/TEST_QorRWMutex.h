// TEST_QorRWMutex.h - the self-test suite "QorRWMutex Tests" of the readers-writer mutex.
#pragma once

#include "Infrastructure/QorCore/Elapse.h"
#include "Infrastructure/QorCore/ReadersWriterMutex.h"
#include "Infrastructure/QorCore/Task.h"
#include "Infrastructure/QorCore/TestSuite.h"
#include "Infrastructure/QorCore/Thread.h"

#include <boost/shared_array.hpp>
#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <vector>

// Runs "Test QorRWMutex - single thread" (every way of taking and giving back the locks on one
// thread), "Test QorRWMutex - multiple threads" (20 workers read or rewrite a 1 MB buffer for two
// minutes; every read checks its checksum) and "Test QorRWMutex - deadlock" (two readers that both
// ask for the write lock, 50 times). The suite is also the task of its worker threads.
//
// Its mutex is traced: every event prints one line, and the multiple-threads test prints its
// introduction and a statistics table; all of it goes to standard error (or the sink the library's
// own tests install). One suite object traces at a time: construct no second one while one lives.
// The waits of the threaded tests are unbounded: the process that runs the suite bounds the run.
class QORCORE_API TEST_QorRWMutex : public Qor::Core::Task, public Qor::Core::TestSuite {
public:
    enum { ThreadCount = 20 };

    // One worker's record; written only by its worker, read after the worker ended.
    struct ThreadStats {
        std::uint32_t readerCount = 0;
        std::uint32_t writerCount = 0;
        std::uint32_t errorCount = 0;
        Qor::Core::Elapse runTime;
        Qor::Core::Elapse awakeTime;
        Qor::Core::Elapse workTime;
    };

    TEST_QorRWMutex();
    ~TEST_QorRWMutex() override;

    // RunSingleThreadTests, then RunMultipleThreadsTests.
    void RunTests();
    // Prints one trace line for an event of the suite's mutex; called by the mutex under its
    // internal lock.
    void Logger(const Qor::Core::ReadersWriterMutex::Writer& writer,
                const Qor::Core::ReadersWriterMutex::Readers& readers, int waitingWriters, int waitingReaders,
                const char* code, const char* text);

protected:
    // The trace position of a thread id, appended at the next position when new. Takes no lock:
    // only Logger calls it, under the mutex's internal lock.
    int GetThreadID(std::uint32_t threadId);
    // Refills the buffer with random bytes (sleeping 1 ms every 10000 bytes).
    void UpdateTestBuffer();
    // XOR of each byte shifted left by its index mod 24 (sleeping 1 ms every 10000 bytes).
    std::uint32_t ComputeTestBufferChecksum();

    void RunSingleThreadTests();
    void RunMultipleThreadsTests();
    void DeadlockTest();
    void ReaderThread(int ti);
    void WriterThread(int ti);

    boost::shared_ptr<Qor::Core::ReadersWriterMutex> m_rwMutex;
    std::vector<std::uint32_t> m_threadIds;
    boost::shared_ptr<Qor::Core::Thread> m_workerThreads[ThreadCount];
    ThreadStats m_threadStats[ThreadCount];
    boost::shared_array<unsigned char> m_testBuffer;
    std::uint32_t m_testBufferChecksum;

private:
    // A worker's body: reads or writes at random until its thread is asked to stop.
    int Run(Qor::Core::TaskDirective& directive) override;
    // The worker slot of the calling thread, or -1.
    int WorkerIndex() const;
};
