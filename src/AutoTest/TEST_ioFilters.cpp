// TEST_ioFilters.cpp - the I/O suite's tests of filters over a file: typed data, buffers, bounds, a chain.
// clang-format off: the failure texts are the checks' source texts, spacing included.
#include "AutoTest/TEST_io.h"

#include "AutoTest/TEST_ioTypedValues.h"
#include "Infrastructure/QorCore/BinaryFileStream.h"
#include "Infrastructure/QorCore/BoundedBinaryStream.h"
#include "Infrastructure/QorCore/BufferedBinaryStream.h"
#include "Infrastructure/QorCore/DataStream.h"
#include "Infrastructure/QorCore/IOErrors.h"
#include "Infrastructure/QorCore/TestCheck.h"

#include <cstddef>
#include <vector>

using Qor::Core::BinaryFileStream;
using Qor::Core::BoundedBinaryInputStream;
using Qor::Core::BoundedBinaryOutputStream;
using Qor::Core::BufferedBinaryInputStream;
using Qor::Core::BufferedBinaryOutputStream;
using Qor::Core::DataInputStream;
using Qor::Core::DataOutputStream;

void TEST_io::TestDataIOWithBinaryFile()
{
    const std::string sTempFile = TempFileName();
    BinaryFileStream file;
    if (!file.Open(sTempFile, BinaryFileStream::READ_WRITE_MODE, BinaryFileStream::eCREATE_ALWAYS)) {
        TEST_CHECK(false, "Unable to create a new temporary binary file");
    }
    DataInputStream in(file);
    DataOutputStream out(file);
    IOTypedValues values;
    values.Write(out);
    // Reads from offset 0 without a seek, as writing moved only the file's output position.
    values.Read(in);
    values.Check();

    // The moves skip the unsigned value after each signed one: the layout has no padding.
    file.SetOutputPos(1, BinaryFileStream::eFROM_BEGIN);
    // Each new value is stored in the values object before it is written, so that the last Check
    // expects it. The writes land at offset 1 (short), 3 + 2 = 5 (int), 9 + 4 = 13 (64-bit) and 21
    // + 8 = 29 (float); the double follows at 33 and ends at 41, the old file size. A changed type
    // or order in the layout breaks these offsets.
    values.siOut = 16;
    out << values.siOut;
    file.SetOutputPos(2, BinaryFileStream::eFROM_CURRENT);
    values.iOut = 32;
    out << values.iOut;
    file.SetOutputPos(4, BinaryFileStream::eFROM_CURRENT);
    values.i64Out = 64;
    out << values.i64Out;
    file.SetOutputPos(8, BinaryFileStream::eFROM_CURRENT);
    values.fOut = -1.0f;
    out << values.fOut;
    values.dOut = -2.0;
    out << values.dOut;

    // The first Read left the input position at 41, and the output moves did not touch it, so the
    // second pass has to rewind.
    file.SetInputPos(0, BinaryFileStream::eFROM_BEGIN);
    values.Read(in);
    values.Check();
    // The file is closed before it is deleted. DeleteTempFile ignores the outcome, so a host that
    // refuses to remove an open file would leave it behind unnoticed.
    file.Close();
    TEST_CHECK( !file.IsOpen() );
    DeleteTempFile(sTempFile);
}

void TEST_io::TestBufferedIOWithBinaryFile()
{
    const std::string sTempFile = TempFileName();
    BinaryFileStream out_file;
    if (!out_file.Open(sTempFile, BinaryFileStream::WRITE_MODE, BinaryFileStream::eCREATE_ALWAYS)) {
        TEST_CHECK(false, "Unable to open a temporary Binary file");
    }
    {
        BufferedBinaryOutputStream output(out_file, BufferedBinaryOutputStream::DEFAULT_BUFFER_SIZE);
        for (unsigned char i = 0; i <= 20; ++i) {
            output.Write(i);
        }
        // The file writes out the buffered 21 bytes before it moves back over the last of them.
        out_file.SetOutputPos(-1, BinaryFileStream::eFROM_CURRENT);
        // Lands at offset 20 and replaces the value 20, so the file reads 0 to 19 and then 66. The
        // block that follows fills offsets 21 to 50.
        output.Write(static_cast<unsigned char>(66));
        std::vector<unsigned char> vTest(30);
        for (std::size_t i = 0; i < vTest.size(); ++i) {
            vTest[i] = static_cast<unsigned char>(2 * i);
        }
        output.Write(&vTest[0], vTest.size());
        // Closing the filter passes on what it still buffers and then closes the file beneath it,
        // so the file needs no Close of its own.
        output.Close();
        TEST_CHECK( !out_file.IsOpen() );
    }

    BinaryFileStream in_file;
    if (!in_file.Open(sTempFile, BinaryFileStream::READ_MODE, BinaryFileStream::eOPEN_IF_EXISTS)) {
        TEST_CHECK(false, "Unable to open the temporary Binary file that was just used for output");
    }
    BufferedBinaryInputStream input(in_file, BufferedBinaryInputStream::DEFAULT_BUFFER_SIZE);
    std::vector<unsigned char> ivTest(30);
    // 21 single bytes, one of them overwritten in place, and the block of 30 make 51. The count is
    // asked for before the first read, so it has to include what is still in the file and not only
    // what is buffered.
    TEST_CHECK( input.AvailableBytes() == 51 );
    for (int i = 0; i < 20; ++i) {
        TEST_CHECK( i == input.Read() );
    }
    TEST_CHECK( input.Read() == 66 );
    input.Read(&ivTest[0], static_cast<Qor::Core::int64>(ivTest.size()));
    for (int i = 0; i < 30; ++i) {
        TEST_CHECK( ivTest[i] == i * 2 );
    }
    TEST_CHECK( input.Read() == -1 );
    // Moves the file beneath a filter that has just reported the end. Offset 5 holds the value 5;
    // reading it also fills the buffer again, which the next move needs in order to have something
    // to drop.
    in_file.SetInputPos(5, BinaryFileStream::eFROM_BEGIN);
    TEST_CHECK( input.Read() != 66 );
    // The buffer now holds the bytes from offset 6 on; the move makes the filter drop them.
    in_file.SetInputPos(20, BinaryFileStream::eFROM_BEGIN);
    // A filter that kept its old buffer would return 6, the byte after the one just read, instead
    // of the 66 at offset 20.
    TEST_CHECK( input.Read() == 66 );
    input.Close();
    TEST_CHECK( !in_file.IsOpen() );
    DeleteTempFile(sTempFile);
}

void TEST_io::TestBoundedIOWithBinaryFile()
{
    std::vector<unsigned char> vtest(20);
    for (std::size_t i = 0; i < vtest.size(); ++i) {
        vtest[i] = static_cast<unsigned char>(3 * i);
    }
    std::vector<unsigned char> vtestin(20);
    const std::string sTempFile = TempFileName();
    BinaryFileStream file;
    if (!file.Open(sTempFile, BinaryFileStream::READ_WRITE_MODE, BinaryFileStream::eOPEN_OR_CREATE)) {
        TEST_CHECK(false, "Failed to create a temporary binary file");
    }
    {
        // The limit counts the bytes sent through this filter; it is not an offset in the file.
        BoundedBinaryOutputStream output(file, 30);
        TEST_CHECK( output.NumBytesOutput() == 0 );
        for (int i = 0; i < 30; ++i) {
            output.Write(static_cast<unsigned char>(2 * i));
        }
        TEST_CHECK( output.NumBytesOutput() == 30 );
        try {
            output.Write(static_cast<unsigned char>(52));
            TEST_CHECK(false, "Succesfully wrote beyond the bounds of a bounded output stream");
        } catch (Qor::Core::XIOExceededOutputLimit&) {
        }
        // The limit is already used up, so none of these 20 bytes may reach the file. The check of
        // vtestin further down depends on it: the next block has to start at byte 30.
        try {
            output.Write(&vtest[0], vtest.size());
            TEST_CHECK(false, "Succesfully wrote beyond the bounds of a bounded output stream");
        } catch (Qor::Core::XIOExceededOutputLimit&) {
        }

        BoundedBinaryInputStream input(file, 30);
        TEST_CHECK( input.AvailableBytes() == 30 );
        for (int i = 0; i < 30; ++i) {
            TEST_CHECK( input.Read() == i * 2 );
        }
        TEST_CHECK( input.AvailableBytes() == 0 );
        TEST_CHECK( input.Read() == -1 );

        // A new filter over the same file starts its count at 0 but writes on from the file's
        // output position, byte 30.
        BoundedBinaryOutputStream vout(file, 30);
        TEST_CHECK( vout.NumBytesOutput() == 0 );
        vout.Write(&vtest[0], vtest.size());
        TEST_CHECK( vout.NumBytesOutput() == 20 );
        // 20 of the 30 bytes are used, so this block of 20 only half fits. The exception does not
        // mean that nothing was written: the file now ends at byte 60.
        try {
            vout.Write(&vtest[0], vtest.size());
            TEST_CHECK(false, "Succesfully wrote beyond the bounds of a bounded output stream");
        } catch (Qor::Core::XIOExceededOutputLimit&) {
        }
        // The refused write passed on the 10 bytes the limit still allowed.
        TEST_CHECK( vout.NumBytesOutput() == 30 );

        // Starts where the first bounded input left the file's input position, at byte 30.
        BoundedBinaryInputStream vin(file, 30);
        TEST_CHECK( vin.AvailableBytes() == 30 );
        vin.Read(&vtestin[0], static_cast<Qor::Core::int64>(vtestin.size()));
        TEST_CHECK( vin.AvailableBytes() == 10 );
        for (int i = 0; i < 20; ++i) {
            TEST_CHECK( vtestin[i] == 3 * i );
        }
        // Unlike a write, a read past the bound does not throw: it returns the shorter count, here
        // 30 - 20 = 10. It overwrites the start of vtestin, so the loop above has to check the
        // first block before this call.
        TEST_CHECK( vin.Read( &vtestin[0], 20 ) == 10 );
        TEST_CHECK( vin.AvailableBytes() == 0 );
    }
    file.Close();
    DeleteTempFile(sTempFile);
}

void TEST_io::TestIOChaining()
{
    const std::string sTempFile = TempFileName();
    IOTypedValues values;
    BinaryFileStream out_file;
    if (!out_file.Open(sTempFile, BinaryFileStream::WRITE_MODE, BinaryFileStream::eCREATE_ALWAYS)) {
        TEST_CHECK(false, "Unable to create a temporary Binary file");
    }
    {
        // The data stream writes into the buffer and the buffer into the file. Closing has to
        // start at the top, because closing the file first would leave the buffered values nowhere
        // to go.
        BufferedBinaryOutputStream buffered(out_file, BufferedBinaryOutputStream::DEFAULT_BUFFER_SIZE);
        DataOutputStream out(buffered);
        values.Write(out);
        // Flushes the buffered bytes down the chain and closes every stream of it, the file last.
        out.Close();
    }

    BinaryFileStream in_file;
    if (!in_file.Open(sTempFile, BinaryFileStream::READ_MODE, BinaryFileStream::eOPEN_IF_EXISTS)) {
        TEST_CHECK(false, "Unable to open the temporary Binary file just used for output");
    }
    BufferedBinaryInputStream buffered(in_file, BufferedBinaryInputStream::DEFAULT_BUFFER_SIZE);
    DataInputStream in(buffered);
    // Uses the same values object that wrote the file, so Check compares what came through both
    // chains with what was sent.
    values.Read(in);
    values.Check();
    // Closes the buffered stream and the file as well, so the file is no longer open when it is
    // deleted.
    in.Close();
    DeleteTempFile(sTempFile);
}
