// TEST_io.cpp - the I/O self-test suite: its tests in order, and the temporary files of its file tests.
#include "AutoTest/TEST_io.h"

#include "AutoTest/TEST_PathName.h"
#include "Infrastructure/QorCore/TestMethod.h"
#include "Platform/FileSystem.h"
#include "Platform/HostPath.h"

#include <optional>

TEST_io::TEST_io() : TestSuite("I/O Tests")
{
    typedef Qor::Core::TestMethod<TEST_io> Method;
    const boost::shared_ptr<TEST_io> self(this, Qor::Core::NoDelete());
    const struct {
        const char* name;
        void (TEST_io::*member)();
    } methods[] = {
        {"I/O With Binary File Test", &TEST_io::TestIOWithBinaryFile},
        {"File Open Types Test", &TEST_io::TestOpenTypes},
        {"Data I/O with Binary File Test", &TEST_io::TestDataIOWithBinaryFile},
        {"Buffered I/O with Binary File", &TEST_io::TestBufferedIOWithBinaryFile},
        {"Bounded I/O with Binary File Test", &TEST_io::TestBoundedIOWithBinaryFile},
        {"I/O Chain Test", &TEST_io::TestIOChaining},
        {"BinaryPipe Test", &TEST_io::TestBinaryPipe},
        {"Base64 Streams Test", &TEST_io::TestBase64CodecStreams},
        {"Binary Stream Adapter Test", &TEST_io::TestBinaryStreamAdapters},
    };
    for (const auto& method : methods) {
        AddTest(boost::shared_ptr<Qor::Core::Test>(new Method(method.name, method.member, self)));
    }
    AddTest(boost::shared_ptr<Qor::Core::Test>(new XMLTests));
}

TEST_io::~TEST_io() = default;

// The names come from the process's private folder, so no other user can plant a link under a
// name before the test creates (and empties) its file.
std::string TEST_io::TempFileName()
{
    std::string sTempFile;
    if (GetTempFileNameA(sTempFile) == 0) {
        sTempFile = "QorCore_IO_Tests.tmp";
    }
    return sTempFile;
}

void TEST_io::DeleteTempFile(const std::string& name)
{
    const std::optional<std::string> hostPath = Qor::Platform::ToHostPath(name, Qor::Platform::EPathSyntax::eNT);
    if (hostPath) {
        Qor::Platform::RemoveFile(*hostPath);
    }
}
