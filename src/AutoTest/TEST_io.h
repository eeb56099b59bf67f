// TEST_io.h - the self-test suite "I/O Tests" of the binary streams.
#pragma once

#include "Infrastructure/QorCore/TestSuite.h"

#include <string>

// The tests of the file stream, of the typed-data, buffered and bounded filters over it, of a
// chain of filters, of the open modes and of the adapters to standard streams and iterator ranges,
// run in this order. Each file test works on a file of its own (see TempFileName) that it deletes
// when it passes; a test that ends early leaves its file behind. The suite owns its children,
// which reach it through pointers that never delete it.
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
    // Typed values and strings through a string stream, bytes through iterator ranges.
    void TestBinaryStreamAdapters();

private:
    // A new name from GetTempFileNameA, or "QorCore_IO_Tests.tmp" (in the working directory) when
    // none can be made.
    static std::string TempFileName();
    // Removes the file of that name as the file stream maps it to the host; the outcome is not
    // looked at.
    static void DeleteTempFile(const std::string& name);
};
