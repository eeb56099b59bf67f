// TEST_ioBase64.cpp - the I/O suite's threaded Base64 test: a writer encodes into a pipe, this thread decodes.
// clang-format off: the failure texts are the checks' source texts, spacing included.
#include "AutoTest/TEST_io.h"

#include "AutoTest/TEST_ioRecord.h"
#include "AutoTest/TEST_ioWriterCycles.h"
#include "AutoTest/ThreadStopGuard.h"
#include "Infrastructure/QorCore/Base64Stream.h"
#include "Infrastructure/QorCore/BinaryPipe.h"
#include "Infrastructure/QorCore/DataStream.h"
#include "Infrastructure/QorCore/Elapse.h"
#include "Infrastructure/QorCore/Task.h"
#include "Infrastructure/QorCore/TestCheck.h"
#include "Infrastructure/QorCore/Thread.h"
#include "Threads/UnboundedWait.h"

#include <boost/iostreams/stream.hpp>

using Qor::Core::BinaryInputStream;
using Qor::Core::BinaryOutputStream;
using Qor::Core::Elapse;

// One cycle: Run writes values and a text line as Base64 into the pipe, DoTests decodes them.
// All the writer sends is under 600 characters, so it never waits for room in the pipe.
class TestBase64Task : public Qor::Core::Task {
public:
    TestBase64Task() : m_Pipe(2048, Elapse(60, Elapse::Seconds), Qor::Core::UnboundedWait()) {}

    int Run(Qor::Core::TaskDirective& directive) override;
    void DoTests(boost::shared_ptr<Qor::Core::Thread> spWriterThread);

private:
    Qor::Core::BinaryPipe m_Pipe;
};

int TestBase64Task::Run(Qor::Core::TaskDirective&)
{
    Qor::Core::Base64EncoderStream encoder(m_Pipe, false, 76, "\r\n");
    Qor::Core::DataOutputStream out(encoder);
    // Each flush ends a group with padding: "YQ==", "8P8=", then the whole group "YfD/".
    out << 'a';
    out.Flush();
    out << static_cast<short>(-16);
    out.Flush();
    out << 'a' << static_cast<short>(-16);
    out.Flush();
    const IORecord record;
    record.Write(out);
    encoder.InsertNewlines(true, 10, "\r\n");
    record.Write(out);
    out.Flush();

    boost::iostreams::stream<BinaryOutputStream::Sink<char>> text((BinaryOutputStream::Sink<char>(encoder)));
    record.WriteText(text);
    text.flush();
    // Flushing the character stream leaves the line's last byte in the encoder: a group of its own.
    encoder.Flush();
    m_Pipe.Close();
    return 0;
}

void TestBase64Task::DoTests(boost::shared_ptr<Qor::Core::Thread> spWriterThread)
{
    ThreadStopGuard guard(spWriterThread, m_Pipe);
    Qor::Core::Base64DecoderStream decoder(m_Pipe);
    Qor::Core::DataInputStream in(decoder);
    char cIn = 0;
    short siIn = 0;
    in >> cIn;
    TEST_CHECK( cIn == 'a' );
    in >> siIn;
    TEST_CHECK( siIn == -16 );
    in >> cIn >> siIn;
    TEST_CHECK( cIn == 'a' );
    TEST_CHECK( siIn == -16 );

    IORecord record;
    for (int pass = 0; pass < 2; ++pass) {
        record.Read(in);
        record.Check();
    }

    // Reads ahead through the decoder until the writer closes the pipe.
    boost::iostreams::stream<BinaryInputStream::Source<char>> text((BinaryInputStream::Source<char>(decoder)));
    record.ReadText(text);
    record.CheckText();
    guard.Release();
}

void TEST_io::TestBase64CodecStreams()
{
    RunWriterCycles<TestBase64Task>("Base64 Stream Test");
}
