// TEST_ioFiles.cpp - the I/O suite's tests of the file stream: bytes and positions, and the open modes.
// clang-format off: the failure texts are the checks' source texts, spacing included.
#include "AutoTest/TEST_io.h"

#include "Infrastructure/QorCore/BinaryFileStream.h"
#include "Infrastructure/QorCore/IOErrors.h"
#include "Infrastructure/QorCore/TestCheck.h"

#include <cstddef>
#include <vector>

using Qor::Core::BinaryFileStream;

namespace {

// Writes the bytes 0 to 9, one at a time.
void WriteTenBytes(BinaryFileStream& file)
{
    for (unsigned char i = 0; i < 10; ++i) {
        file.Write(i);
    }
}

// Checks that the next ten bytes read are 0 to 9.
void CheckTenBytes(BinaryFileStream& file)
{
    for (int i = 0; i < 10; ++i) {
        // Read gives an int and returns -1 at the end of the file, so a file with fewer than ten
        // bytes fails here rather than passing for a byte value.
        TEST_CHECK( file.Read() == i );
    }
}

} // namespace

void TEST_io::TestIOWithBinaryFile()
{
    const std::string sTempFile = TempFileName();
    BinaryFileStream file;
    TEST_CHECK( file.IsOpen() == false );
    if (!file.Open(sTempFile, BinaryFileStream::READ_WRITE_MODE, BinaryFileStream::eCREATE_ALWAYS)) {
        TEST_CHECK(false, "Unable to create a new temporary binary file");
    }
    TEST_CHECK( file.IsOpen() == true );
    TEST_CHECK( file.GetFileName() == sTempFile );
    TEST_CHECK( file.GetFileSize() == 0 );

    std::vector<unsigned char> vin(10);
    std::vector<unsigned char> vout(10);
    const unsigned char out = 16;
    file.Write(out);
    // The input position is still 0 although the write moved the output position to 1, so this
    // finds the 16 without a seek. With one shared position it would meet the end of the file.
    const int in = file.Read();
    TEST_CHECK( in == out );

    for (std::size_t i = 0; i < vout.size(); ++i) {
        vout[i] = static_cast<unsigned char>(i);
    }
    try {
        file.Write(&vout[0], vout.size());
    } catch (Qor::Core::IOError&) {
        TEST_CHECK(false, "Failed to write vector to the file");
    }
    try {
        // Goes on at offset 1, behind the 16, and takes the bytes at offsets 1 to 10. Both
        // positions then stand at 11, the end, which the two checks after the loop rely on.
        file.Read(&vin[0], static_cast<Qor::Core::int64>(vin.size()));
    } catch (Qor::Core::IOError&) {
        TEST_CHECK(false, "Failed to read vector from the file");
    }
    for (std::size_t i = 0; i < vout.size(); ++i) {
        TEST_CHECK( vout[i] == vin[i] );
    }
    TEST_CHECK( file.Read() == -1 );
    TEST_CHECK( file.AvailableBytes() == 0 );

    // The file has 11 bytes, so this is offset 11 - 5 = 6. The leading 16 shifts the vector by
    // one, so offset 6 holds vout[5] and the loop starts at 5.
    file.SetInputPos(-5, BinaryFileStream::eFROM_END);
    TEST_CHECK( file.AvailableBytes() == 5 );
    for (std::size_t i = 5; i < vout.size(); ++i) {
        TEST_CHECK( vout[i] == file.Read() );
    }
    TEST_CHECK( file.GetFileSize() == 11 );

    // This move and the three after it must each be refused with an exception: two past the end
    // (11 + 5 = 16) and two before the start (-5), for output and input separately. A move that
    // returns normally runs into the failing check.
    try {
        file.SetOutputPos(5, BinaryFileStream::eFROM_END);
        TEST_CHECK(false, "Allowed to set output position beyond EOF");
    } catch (Qor::Core::XIOBadFilePosition&) {
    }
    try {
        file.SetInputPos(5, BinaryFileStream::eFROM_END);
        TEST_CHECK(false, "Allowed to set input position beyond EOF");
    } catch (Qor::Core::XIOBadFilePosition&) {
    }
    try {
        file.SetOutputPos(-5, BinaryFileStream::eFROM_BEGIN);
        TEST_CHECK(false, "Allowed to set output position before BOF");
    } catch (Qor::Core::XIOBadFilePosition&) {
    }
    try {
        file.SetInputPos(-5, BinaryFileStream::eFROM_BEGIN);
        TEST_CHECK(false, "Allowed to set input position before BOF");
    } catch (Qor::Core::XIOBadFilePosition&) {
    }

    // The available bytes count from the input position to the end, so they equal the file size
    // only from offset 0.
    file.SetInputPos(0, BinaryFileStream::eFROM_BEGIN);
    TEST_CHECK( file.AvailableBytes() == (size_t)file.GetFileSize() );
    file.Close();
    DeleteTempFile(sTempFile);
}

// The steps build on each other through one file: the ten bytes of the first open are read by the
// second and third, the deletion gives the fourth a missing file, and the ten bytes written in the
// fifth are what the sixth must empty. Reordering them changes what each open proves.
void TEST_io::TestOpenTypes()
{
    const std::string sTempFile = TempFileName();
    BinaryFileStream file;

    if (!file.Open(sTempFile, BinaryFileStream::WRITE_MODE, BinaryFileStream::eCREATE_ALWAYS)) {
        TEST_CHECK(false, "Unable to create a write only file");
    }
    WriteTenBytes(file);
    try {
        file.Read();
        TEST_CHECK(false, "Succesfully read from a write only file");
    } catch (Qor::Core::IOError&) {
    }
    file.Close();

    if (!file.Open(sTempFile, BinaryFileStream::READ_MODE, BinaryFileStream::eOPEN_IF_EXISTS)) {
        TEST_CHECK(false, "Unable to open a read only file");
    }
    CheckTenBytes(file);
    try {
        file.Write(static_cast<unsigned char>(16));
        TEST_CHECK(false, "Succesfully wrote to a read only file");
    } catch (Qor::Core::IOError&) {
    }
    file.Close();

    // Opening a file that exists must keep its content in this mode; the ten bytes are read again
    // from offset 0, since the new open starts at the beginning.
    if (!file.Open(sTempFile, BinaryFileStream::READ_WRITE_MODE, BinaryFileStream::eOPEN_OR_CREATE)) {
        TEST_CHECK(false, "Failed to open the file again");
    }
    CheckTenBytes(file);
    file.Close();

    DeleteTempFile(sTempFile);
    // A refused open is reported by a false result, and the same stream object is then used for
    // the next open.
    if (file.Open(sTempFile, BinaryFileStream::READ_WRITE_MODE, BinaryFileStream::eOPEN_IF_EXISTS)) {
        TEST_CHECK(false, "Opened a file that didn't exist using the eOPEN_IF_EXISTS setting");
    }

    if (!file.Open(sTempFile, BinaryFileStream::READ_WRITE_MODE, BinaryFileStream::eOPEN_OR_CREATE)) {
        TEST_CHECK(false, "Failed to open the file again");
    }
    // Nothing to read shows that the file was newly created, not the deleted one found again.
    TEST_CHECK( file.AvailableBytes() == 0 );
    // Gives the next open something to discard; on an empty file its check for zero bytes would
    // prove nothing.
    WriteTenBytes(file);
    file.Close();

    if (!file.Open(sTempFile, BinaryFileStream::READ_WRITE_MODE, BinaryFileStream::eCREATE_ALWAYS)) {
        TEST_CHECK(false, "Failed to open the file again");
    }
    TEST_CHECK( file.AvailableBytes() == 0 );
    file.Close();
    DeleteTempFile(sTempFile);
}
