// TEST_ioPipe.cpp - the I/O suite's threaded pipe test: a writer sends records and blocks, this thread reads.
// clang-format off: the failure texts are the checks' source texts, spacing included.
#include "AutoTest/TEST_io.h"

#include "AutoTest/QorRand15.h"
#include "AutoTest/TEST_ioRecord.h"
#include "AutoTest/TEST_ioWriterCycles.h"
#include "AutoTest/ThreadStopGuard.h"
#include "Infrastructure/QorCore/BinaryPipe.h"
#include "Infrastructure/QorCore/DataStream.h"
#include "Infrastructure/QorCore/Elapse.h"
#include "Infrastructure/QorCore/IOErrors.h"
#include "Infrastructure/QorCore/Task.h"
#include "Infrastructure/QorCore/TestCheck.h"
#include "Infrastructure/QorCore/Thread.h"
#include "Infrastructure/QorCore/Time.h"
#include "Threads/UnboundedWait.h"

#include <cstring>

using Qor::Core::Elapse;
using Qor::Core::QorRand15;

namespace {

void SleepMilliseconds(int count)
{
    QorSleep(count, Elapse::Milliseconds, false);
}

} // namespace

// One cycle: Run sends 50 records, then blocks of 2048, 128 and 10 bytes through a pipe of 1024
// bytes, closes it, and once the reader has reopened it runs into the write time-out; DoTests
// reads and checks everything, then runs into the read time-out.
class TestBinaryPipeTask : public Qor::Core::Task {
public:
    static constexpr unsigned int uiTEST_BUFFER_SIZE = 2048;

    TestBinaryPipeTask();

    int Run(Qor::Core::TaskDirective& directive) override;
    void DoTests(boost::shared_ptr<Qor::Core::Thread> p_spWriterThread);

private:
    Qor::Core::BinaryPipe m_Pipe;
    unsigned char m_SendBuffer[uiTEST_BUFFER_SIZE];
};

TestBinaryPipeTask::TestBinaryPipeTask() : m_Pipe(1024, Elapse(60, Elapse::Seconds), Qor::Core::UnboundedWait())
{
    for (unsigned int i = 0; i < uiTEST_BUFFER_SIZE; ++i) {
        m_SendBuffer[i] = static_cast<unsigned char>(i % 256);
    }
}

int TestBinaryPipeTask::Run(Qor::Core::TaskDirective&)
{
    Qor::Core::DataOutputStream output(m_Pipe);
    const IORecord record;
    for (int i = 0; i < 50; ++i) {
        record.WriteHead(output);
        SleepMilliseconds(QorRand15() % 5);
        record.WriteTail(output);
    }
    output.Write(m_SendBuffer, uiTEST_BUFFER_SIZE);
    output.Write(m_SendBuffer, uiTEST_BUFFER_SIZE);
    SleepMilliseconds(100);
    for (unsigned int k = 0; k < 16; ++k) {
        output.Write(&m_SendBuffer[128 * k], 128);
        SleepMilliseconds(QorRand15() % 10);
    }
    SleepMilliseconds(100);
    output.Write(m_SendBuffer, 10);
    m_Pipe.Close();

    const Qor::Core::Time deadline(Elapse(5, Elapse::Seconds));
    do {
        SleepMilliseconds(10);
    } while (!m_Pipe.IsOpen() && deadline.TimeLeft() > Elapse(0, Elapse::Seconds));
    TEST_CHECK( m_Pipe.IsOpen() );
    // Nobody reads any more: after 1024 bytes the write waits for room until its time-out.
    m_Pipe.SetWriteTimeout(Elapse(200, Elapse::Milliseconds));
    try {
        output.Write(m_SendBuffer, uiTEST_BUFFER_SIZE);
        TEST_CHECK(false, "Failed to raise Timeout error on Write");
    } catch (Qor::Core::IOTimeout&) {
    }
    return 0;
}

void TestBinaryPipeTask::DoTests(boost::shared_ptr<Qor::Core::Thread> p_spWriterThread)
{
    ThreadStopGuard guard(p_spWriterThread, m_Pipe);
    Qor::Core::DataInputStream input(m_Pipe);
    IORecord record;
    unsigned char inBuffer[uiTEST_BUFFER_SIZE] = {};

    for (int i = 0; i < 50; ++i) {
        record.ReadNumbers(input);
        SleepMilliseconds(QorRand15() % 10);
        record.ReadStrings(input);
        record.Check();
    }

    input.ReadFully(inBuffer, uiTEST_BUFFER_SIZE);
    TEST_CHECK( 0 == ::memcmp( m_SendBuffer, inBuffer, uiTEST_BUFFER_SIZE ) );

    std::memset(inBuffer, 0, sizeof(inBuffer));
    unsigned int uiBytesRead = 0;
    const unsigned int iChunkSize = 256;
    for (int i = 0; i < 8; ++i) {
        input.ReadFully(inBuffer, iChunkSize);
        TEST_CHECK( 0 == ::memcmp( inBuffer, &m_SendBuffer[uiBytesRead], iChunkSize ) );
        uiBytesRead += iChunkSize;
    }

    // The skip and the read together take the sixteen blocks of 128 bytes.
    std::memset(inBuffer, 0, sizeof(inBuffer));
    const unsigned int uiNumToSkip = 1000;
    const unsigned int uiBytesToRead = 1048;
    m_Pipe.Skip(uiNumToSkip);
    input.ReadFully(inBuffer, uiBytesToRead);
    TEST_CHECK( 0 == ::memcmp( &m_SendBuffer[uiNumToSkip], inBuffer, uiBytesToRead ) );

    // The writer's last 10 bytes, then its close.
    const Qor::Core::int64 iNumBytesRead = input.Read(inBuffer, uiTEST_BUFFER_SIZE);
    TEST_CHECK( 10 == iNumBytesRead );
    TEST_CHECK( 0 == ::memcmp( m_SendBuffer, inBuffer, iNumBytesRead ) );
    TEST_CHECK( -1 == input.Read() );
    TEST_CHECK( m_Pipe.IsClosed() );

    m_Pipe.Open();
    TEST_CHECK( m_Pipe.IsOpen() );
    const Elapse threadTimeout(5, Elapse::Seconds);
    TEST_CHECK( p_spWriterThread->WaitFor( &threadTimeout ) );
    guard.Release();
    // The thread keeps a plain Error copy of what ended its task, so a failed check of the
    // writer is raised here as an error of the test, with the writer's text.
    const boost::shared_ptr<Qor::Core::Error> writerError = p_spWriterThread->GetLastError();
    if (p_spWriterThread->IsState(Qor::Core::Thread::eTHREAD_ERROR) && writerError) {
        writerError->RaiseError(QOR_CODE_CONTEXT(), "Qor.Core.Test.Failure", false);
    }

    // What the writer's timed-out write left is less than a full read.
    m_Pipe.SetReadTimeout(Elapse(200, Elapse::Milliseconds));
    try {
        input.ReadFully(inBuffer, uiTEST_BUFFER_SIZE);
        TEST_CHECK(false, "Failed to raise Timeout error on Read");
    } catch (Qor::Core::IOTimeout&) {
    }
}

void TEST_io::TestBinaryPipe()
{
    RunWriterCycles<TestBinaryPipeTask>("Binary Pipe Test");
}
