// TEST_io.h - the self-test suite "I/O Tests" of the binary streams.
#pragma once

#include "Infrastructure/QorCore/TestSuite.h"

#include <string>

// The tests of the file stream, of the typed-data, buffered and bounded filters over it, of a
// chain of filters, of a pipe between two threads, of the Base64 streams and of the adapters to
// standard streams and iterator ranges, then the sub-suite XMLTests, run in this order. Each file
// test works on a file of its own (see TempFileName) that it deletes when it passes; a test that
// ends early leaves its file behind. The pipe and Base64 tests each run ten writer threads, one
// after the other, and return only once the last has ended (unless a check fails). The suite owns
// its children, which reach it through pointers that never delete it.
class QORCORE_INTERNAL TEST_io : public Qor::Core::TestSuite {
public:
    TEST_io();
    ~TEST_io() override;

    // One stream opened for reading and writing: separate positions, the end, positions refused.
    void TestIOWithBinaryFile();
    // One stream opened six times: the access modes, and which open behaviours create or empty.
    void TestOpenTypes();
    // Nine typed values in their 41-byte layout, read back, some overwritten in place.
    void TestDataIOWithBinaryFile();
    // Buffered filters over a file whose positions move underneath them.
    void TestBufferedIOWithBinaryFile();
    // Bounded filters: counts, refused and partial writes, reads that stop at the bound.
    void TestBoundedIOWithBinaryFile();
    // A data stream over a buffered stream over a file, closed from the top, read back through
    // the mirror chain.
    void TestIOChaining();
    // Ten cycles of a writer thread sending records and blocks through a pipe of 1024 bytes to
    // this thread, then the pipe's end, reopening and both time-outs.
    void TestBinaryPipe();
    // Ten cycles of a writer thread encoding records and a text line as Base64 into a pipe, decoded
    // and checked on this thread.
    void TestBase64CodecStreams();
    // Typed values and strings through a string stream, bytes through iterator ranges.
    void TestBinaryStreamAdapters();

    // "XML Tests": the self-test document written through the pretty and the compact formatter,
    // and the compact text re-indented to the pretty one 50 times. Setup builds both texts anew
    // on every run.
    class QORCORE_INTERNAL XMLTests : public Qor::Core::TestSuite {
    public:
        XMLTests();
        ~XMLTests() override;

        void TestWriter();
        void TestParser();

    protected:
        void Setup() override;

    private:
        std::string m_sFormattedXML;
        std::string m_sCompactXML;
    };

private:
    // A new name from GetTempFileNameA, or "QorCore_IO_Tests.tmp" (in the working directory) when
    // none can be made.
    static std::string TempFileName();
    // Removes the file of that name as the file stream maps it to the host; the outcome is not
    // looked at.
    static void DeleteTempFile(const std::string& name);
};
