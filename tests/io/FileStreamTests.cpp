// FileStreamTests.cpp - the binary file stream: open modes, positions, truncation, sharing, large
// files and its part in the chain events.
#include "StreamTestSupport.h"

#include "Infrastructure/QorCore/BinaryFileStream.h"
#include "Infrastructure/QorCore/BufferedBinaryStream.h"
#include "TestSupport/ExpectRaised.h"
#include "TestSupport/Files.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <sys/stat.h>

using namespace StreamTest;
using TestSupport::ExpectRaised;
using TestSupport::ReadFile;
using TestSupport::WriteFile;

namespace {

// Each test gets a fresh fixture, and so a directory of its own, builds a small file in it and
// checks the stream's return values and positions against the bytes on disk. Contents such as
// "0123456789" are chosen so that the byte read names its offset, which shows where the file
// pointer really stood. The helpers hand names on as strings because Open and the stream
// constructors take them that way. Many tests depend on the open order, since a stream still open
// on a file can make the next open fail.
class FileStreamTest : public ::testing::Test {
protected:
    std::string PathOf(const std::string& name) const { return (m_dir / name).string(); }
    // A file of the given content, and its name.
    std::string Existing(const std::string& name, const std::string& content) const
    {
        WriteFile(m_dir / name, content);
        return PathOf(name);
    }

    // The streams are locals of the test bodies, so they are destroyed before this member is.
    TestSupport::TemporaryDirectory m_dir{"qorcore-file-stream-"};
};

} // namespace

TEST_F(FileStreamTest, OpenBehaviors)
{
    BinaryFileStream file;
    // An open that finds no file reports false instead of raising, and it must not leave a new
    // file behind.
    EXPECT_FALSE(file.Open(PathOf("missing"), BinaryFileStream::READ_MODE, BinaryFileStream::eOPEN_IF_EXISTS));
    EXPECT_FALSE(file.IsOpen());
    EXPECT_FALSE(std::filesystem::exists(PathOf("missing")));

    // Creation depends on the open behavior alone: the file is made even though READ_MODE could
    // never write to it.
    EXPECT_TRUE(file.Open(PathOf("made"), BinaryFileStream::READ_MODE, BinaryFileStream::eOPEN_OR_CREATE));
    EXPECT_TRUE(std::filesystem::exists(PathOf("made")));

    const std::string existing = Existing("old", "content");
    // The stream still has "made" open at this point, so the closed state checked next can only
    // come from Open closing the old file before it tries the new one.
    EXPECT_FALSE(file.Open(existing, BinaryFileStream::WRITE_MODE, BinaryFileStream::eCREATE_IF_NOT_EXISTS));
    EXPECT_FALSE(file.IsOpen()); // the previous file was closed all the same
    EXPECT_TRUE(file.Open(existing, BinaryFileStream::READ_MODE, BinaryFileStream::eOPEN_IF_EXISTS));
    // The size of 7 is the length of "content", so the refused create above left the file as it
    // was.
    EXPECT_EQ(7, file.GetFileSize());
    // eCREATE_ALWAYS empties the file even in READ_MODE. The stream already has this same file
    // open, so its own earlier open has to be given up first or it would stand in the way.
    EXPECT_TRUE(file.Open(existing, BinaryFileStream::READ_MODE, BinaryFileStream::eCREATE_ALWAYS));
    EXPECT_EQ(0, file.GetFileSize());
}

TEST_F(FileStreamTest, NameIsKeptAsGivenAndWindowsSeparatorsAreMapped)
{
    Existing("data.bin", "xyz");
    // On POSIX a backslash is an ordinary character in a file name. Without the mapping the open
    // would look for one oddly named entry beside the directory and fail.
    const std::string windowsName = m_dir.Path().string() + "\\data.bin";
    BinaryFileStream file(windowsName, BinaryFileStream::READ_MODE, BinaryFileStream::eOPEN_IF_EXISTS);
    ASSERT_TRUE(file.IsOpen());
    // The mapping is for the system call only; callers get back the spelling they passed in.
    EXPECT_EQ(windowsName, file.GetFileName());
    EXPECT_EQ('x', file.Read());

    // eOPEN_OR_CREATE would have made a missing file, so a closed stream here means that no file
    // could be made under the drive name. The name is still kept after the failed open.
    BinaryFileStream drive("C:\\data.bin", BinaryFileStream::READ_MODE, BinaryFileStream::eOPEN_OR_CREATE);
    EXPECT_FALSE(drive.IsOpen());
    EXPECT_EQ("C:\\data.bin", drive.GetFileName());
}

TEST_F(FileStreamTest, OnlyRegularFilesOpenAndFifoDoesNotHang)
{
    BinaryFileStream file;
    // POSIX lets a directory be opened for reading, so the refusal has to come from a check of the
    // file type and not from the open call alone.
    EXPECT_FALSE(file.Open(m_dir.Path().string(), BinaryFileStream::READ_MODE, BinaryFileStream::eOPEN_IF_EXISTS));
    // This is an ASSERT because a missing fifo would also make both opens below return false, and
    // the test would then pass without testing anything.
    ASSERT_EQ(0, ::mkfifo(PathOf("fifo").c_str(), 0600));
    // A plain blocking open of a fifo waits for the other end, a writer here and a reader in the
    // next line. Neither exists, so a blocking open would hang the test.
    EXPECT_FALSE(file.Open(PathOf("fifo"), BinaryFileStream::READ_MODE, BinaryFileStream::eOPEN_IF_EXISTS));
    EXPECT_FALSE(file.Open(PathOf("fifo"), BinaryFileStream::WRITE_MODE, BinaryFileStream::eOPEN_IF_EXISTS));
}

TEST_F(FileStreamTest, ReadWriteModeReadsFromStartAndAppendsAtEnd)
{
    const std::string name = Existing("rw", "0123");
    BinaryFileStream file(name, BinaryFileStream::READ_WRITE_MODE, BinaryFileStream::eOPEN_IF_EXISTS);
    // The two positions are separate: input starts at 0 and output at the end, which is 4 for
    // "0123".
    EXPECT_EQ(0, file.GetInputPos());
    EXPECT_EQ(4, file.GetOutputPos());
    EXPECT_EQ('0', file.Read());
    // The write lands at 4 and moves the output position to 6, while the input position stays at
    // 1.
    file.Write("ab", 2);
    EXPECT_EQ('1', file.Read()); // the read goes back to its own position
    char rest[8] = {};
    // Eight bytes are asked for but only offsets 2 to 5 remain, so the call returns the short
    // count 4. The end is reported as -1 only when there is nothing left to return.
    EXPECT_EQ(4, file.Read(rest, 8));
    EXPECT_EQ("23ab", std::string(rest, 4));
    EXPECT_EQ(-1, file.Read());
    // A read that meets the end leaves the input position at 6.
    EXPECT_EQ(6, file.GetInputPos());
    EXPECT_EQ(-1, file.Read(rest, 8));
    file.Close();
    EXPECT_EQ("0123ab", ReadFile(name));
    EXPECT_EQ(6, file.GetInputPos()); // positions survive the close
}

TEST_F(FileStreamTest, ModeAndOpenChecks)
{
    const std::string name = Existing("modes", "abc");
    BinaryFileStream writer(name, BinaryFileStream::WRITE_MODE, BinaryFileStream::eOPEN_IF_EXISTS);
    ExpectRaised<XIOWriteOnlyFile>([&] { writer.Read(); });
    char buffer[2];
    ExpectRaised<XIOWriteOnlyFile>([&] { writer.Read(buffer, 2); });
    // The writer has to go first: a file open for writing refuses a reader, and the checks below
    // would then meet a stream that is not open instead of a read-only one.
    writer.Close();

    BinaryFileStream reader(name, BinaryFileStream::READ_MODE, BinaryFileStream::eOPEN_IF_EXISTS);
    ExpectRaised<XIOReadOnlyFile>([&] { reader.Write('x'); });
    // The mode is checked even when there are no bytes to write.
    ExpectRaised<XIOReadOnlyFile>([&] { reader.Write("", 0); });
    ExpectRaised<XIOReadOnlyFile>([&] { reader.SetEndOfFile(0, BinaryFileStream::eMOVE_FROM_BEGIN); });
    // Flush is allowed on a read-only file, unlike the writes and the truncation above.
    reader.Flush();
    reader.Close();

    ExpectRaised<XIOFileNotOpen>([&] { reader.Read(); });
    // This stream was read-only before it was closed, so getting XIOFileNotOpen shows that the
    // open check comes before the mode check.
    ExpectRaised<XIOFileNotOpen>([&] { reader.Write('x'); });
    ExpectRaised<XIOFileNotOpen>([&] { reader.Flush(); });
    ExpectRaised<XIOFileNotOpen>([&] { reader.Skip(1); });
    ExpectRaised<XIOFileNotOpen>([&] { reader.GetFileSize(); });
    ExpectRaised<XIOFileNotOpen>([&] { reader.SetInputPos(0, BinaryFileStream::eFROM_BEGIN); });
    ExpectRaised<XIOFileNotOpen>([&] { reader.SetOutputPos(0, BinaryFileStream::eFROM_BEGIN); });
    ExpectRaised<XIOFileNotOpen>([&] { reader.AvailableBytes(); });
    reader.Close(); // closing a closed file does nothing
}

TEST_F(FileStreamTest, BadInputPositionRaisesAfterDroppingBufferedInput)
{
    const std::string name = Existing("eleven", "abcdefghijk");
    BinaryFileStream file(name, BinaryFileStream::READ_MODE, BinaryFileStream::eOPEN_IF_EXISTS);
    BufferedBinaryInputStream buffered(file, 4);
    EXPECT_EQ('a', buffered.Read()); // the buffer holds abcd, the file stands at 4
    // Position 12 is one past the largest valid one, 11, which is the end of the file. The filters
    // above are told to drop their input before the range is checked, so the buffer is gone
    // although the move fails.
    const auto error = ExpectRaised<XIOBadFilePosition>([&] { file.SetInputPos(12, BinaryFileStream::eMOVE_FROM_BEGIN); });
    ASSERT_TRUE(error);
    EXPECT_STREQ("Invalid file position of 12 for file of size 11", error->what());
    // The failed move left the file at 4, so the refill starts with 'e'; the unread b, c and d are
    // lost with the old buffer.
    EXPECT_EQ('e', buffered.Read()); // not the stale 'b'
    // The target is 11 - 2 = 9, the offset of 'j'. A buffer kept from the previous refill would
    // have given 'f' instead.
    EXPECT_EQ(9, file.SetInputPos(-2, BinaryFileStream::eMOVE_FROM_END));
    EXPECT_EQ('j', buffered.Read());
}

TEST_F(FileStreamTest, OffsetBeyondTheInt64RangeRaisesWithTheTargetSaturated)
{
    // Reaches the protected move of the file pointer too.
    class PointerStream : public BinaryFileStream {
    public:
        using BinaryFileStream::BinaryFileStream;
        using BinaryFileStream::SetFilePos;
    };
    PointerStream file(Existing("ten", "0123456789"), BinaryFileStream::READ_WRITE_MODE,
                       BinaryFileStream::eOPEN_IF_EXISTS);
    // From an origin of 0 the largest offset would still fit in an int64. From 1, or from the end
    // at 10, the sum overflows, which is the case under test.
    file.SetInputPos(1, BinaryFileStream::eMOVE_FROM_BEGIN); // every origin is above 0
    const int64 far = std::numeric_limits<int64>::max();
    using Move = std::function<void()>;
    const std::pair<const char*, Move> cases[] = {
        {"input from current", [&] { file.SetInputPos(far, BinaryFileStream::eMOVE_FROM_CURRENT); }},
        {"input from end", [&] { file.SetInputPos(far, BinaryFileStream::eMOVE_FROM_END); }},
        {"output from current", [&] { file.SetOutputPos(far, BinaryFileStream::eMOVE_FROM_CURRENT); }},
        {"output from end", [&] { file.SetOutputPos(far, BinaryFileStream::eMOVE_FROM_END); }},
        {"end from current", [&] { file.SetEndOfFile(far, BinaryFileStream::eMOVE_FROM_CURRENT); }},
        {"end from end", [&] { file.SetEndOfFile(far, BinaryFileStream::eMOVE_FROM_END); }},
        {"pointer from current", [&] { file.SetFilePos(far, BinaryFileStream::eMOVE_FROM_CURRENT); }},
        {"pointer from end", [&] { file.SetFilePos(far, BinaryFileStream::eMOVE_FROM_END); }},
    };
    // The message must name the largest int64, not the negative number a wrapped sum would give.
    const std::string expected = "Invalid file position of " + std::to_string(far) + " for file of size 10";
    for (const auto& c : cases) {
        const auto error = ExpectRaised<XIOBadFilePosition>(c.second);
        ASSERT_TRUE(error) << c.first;
        EXPECT_EQ(expected, error->what()) << c.first;
    }
    // None of the failed moves may change anything: input stays at 1, output at the end, the file
    // pointer where SetInputPos put it, and the size at 10.
    EXPECT_EQ(1, file.GetInputPos());
    EXPECT_EQ(10, file.GetOutputPos());
    EXPECT_EQ(1, file.GetCurrentPos());
    EXPECT_EQ(10, file.GetFileSize());
    EXPECT_EQ('1', file.Read());
}

TEST_F(FileStreamTest, SkipAndAvailableBytes)
{
    const std::string name = Existing("skip", "0123456789");
    BinaryFileStream file(name, BinaryFileStream::READ_MODE, BinaryFileStream::eOPEN_IF_EXISTS);
    EXPECT_EQ(10u, file.AvailableBytes());
    EXPECT_TRUE(file.Skip(3));
    EXPECT_EQ('3', file.Read());
    // The position is 4 after the read, so 6 bytes remain. A skip of 7 uses those up and returns
    // false, leaving the position at the end and not at 11.
    EXPECT_FALSE(file.Skip(7));
    EXPECT_EQ(10, file.GetInputPos());
    EXPECT_EQ(0u, file.AvailableBytes());
}

TEST_F(FileStreamTest, AvailableBytesIsZeroWhenTheFileWasCutBelowTheInputPosition)
{
    const std::string name = Existing("cut", "0123456789");
    BinaryFileStream file(name, BinaryFileStream::READ_MODE, BinaryFileStream::eOPEN_IF_EXISTS);
    file.SetInputPos(8, BinaryFileStream::eMOVE_FROM_BEGIN);
    std::filesystem::resize_file(name, 2); // another writer that does not take the share lock
    // The size is now 2 and the position 8. The result is unsigned, so a plain 2 - 8 would wrap to
    // a huge count.
    EXPECT_EQ(0u, file.AvailableBytes());
    EXPECT_FALSE(file.Skip(1));
}

TEST_F(FileStreamTest, SetEndOfFileCutsAndClampsPositions)
{
    const std::string name = Existing("thirty", std::string(30, 'x'));
    BinaryFileStream file(name, BinaryFileStream::READ_WRITE_MODE, BinaryFileStream::eOPEN_IF_EXISTS);
    file.SetInputPos(20, BinaryFileStream::eMOVE_FROM_BEGIN);
    // An offset of 0 from the end is a valid cut that removes nothing.
    file.SetEndOfFile(0, BinaryFileStream::eMOVE_FROM_END);
    EXPECT_EQ(30, file.GetFileSize());
    // Input stood at 20 and output at 30. Both would lie outside the shortened file, so both are
    // pulled back to 10.
    file.SetEndOfFile(10, BinaryFileStream::eMOVE_FROM_BEGIN);
    EXPECT_EQ(10, file.GetFileSize());
    EXPECT_EQ(10, file.GetInputPos());
    EXPECT_EQ(10, file.GetOutputPos());
    // The call only shortens: an end past the current size is refused like any other bad position,
    // and the file is not extended.
    const auto error = ExpectRaised<XIOBadFilePosition>([&] { file.SetEndOfFile(11, BinaryFileStream::eFROM_BEGIN); });
    ASSERT_TRUE(error);
    EXPECT_STREQ("Invalid file position of 11 for file of size 10", error->what());
}

TEST_F(FileStreamTest, OutputPositionMovesOnlyInsideTheFile)
{
    const std::string name = Existing("out", "0123456789");
    BinaryFileStream file(name, BinaryFileStream::WRITE_MODE, BinaryFileStream::eOPEN_IF_EXISTS);
    EXPECT_EQ(2, file.SetOutputPos(2, BinaryFileStream::eMOVE_FROM_BEGIN));
    file.Write("ab", 2);
    // The write of two bytes at 2 left the position at 4, and 4 + 3 = 7, so the 'z' replaces the
    // '7'.
    EXPECT_EQ(7, file.SetOutputPos(3, BinaryFileStream::eMOVE_FROM_CURRENT));
    file.Write('z');
    // The end itself is a valid position, but one byte past it would leave a gap, so it is
    // refused, as is a position below 0.
    ExpectRaised<XIOBadFilePosition>([&] { file.SetOutputPos(1, BinaryFileStream::eMOVE_FROM_END); });
    ExpectRaised<XIOBadFilePosition>([&] { file.SetOutputPos(-1, BinaryFileStream::eMOVE_FROM_BEGIN); });
    file.Close();
    EXPECT_EQ("01ab456z89", ReadFile(name));
}

TEST_F(FileStreamTest, CloseWritesTheBufferedFilterFirstAndTheDestructorToo)
{
    const std::string name = PathOf("buffered");
    {
        BinaryFileStream file(name, BinaryFileStream::WRITE_MODE, BinaryFileStream::eCREATE_ALWAYS);
        BufferedBinaryOutputStream lower(file, 64);
        BufferedBinaryOutputStream upper(lower, 64);
        lower.Write("one ", 4);
        upper.Write("two", 3);
        // The close has to start at the top filter: "two" moves from upper into lower behind "one
        // ", and lower then writes to the file. The content is checked while the filters still
        // exist, so their destructors cannot have done it.
        file.Close();
        EXPECT_EQ("one two", ReadFile(name));
    }
    {
        // Opening an existing file puts the output position at its end, so the new bytes follow
        // "one two".
        BinaryFileStream file(name, BinaryFileStream::WRITE_MODE, BinaryFileStream::eOPEN_IF_EXISTS);
        BufferedBinaryOutputStream buffered(file, 64);
        buffered.Write(" three", 6);
        // The filter goes first and writes what it holds; the file then closes.
    }
    EXPECT_EQ("one two three", ReadFile(name));
}

TEST_F(FileStreamTest, SharingFollowsShareRead)
{
    const std::string name = Existing("shared", "data");
    BinaryFileStream reader1(name, BinaryFileStream::READ_MODE, BinaryFileStream::eOPEN_IF_EXISTS);
    BinaryFileStream reader2(name, BinaryFileStream::READ_MODE, BinaryFileStream::eOPEN_IF_EXISTS);
    EXPECT_TRUE(reader1.IsOpen());
    EXPECT_TRUE(reader2.IsOpen());
    // A constructor whose open is refused does not raise; IsOpen is the way to find out.
    BinaryFileStream writer(name, BinaryFileStream::WRITE_MODE, BinaryFileStream::eOPEN_IF_EXISTS);
    EXPECT_FALSE(writer.IsOpen());
    // The open must obtain its share of the file before it empties it. Done the other way round,
    // the readers would lose their data to an open that then fails.
    BinaryFileStream emptier(name, BinaryFileStream::READ_MODE, BinaryFileStream::eCREATE_ALWAYS);
    EXPECT_EQ("data", ReadFile(name)); // the refused open emptied nothing
    reader1.Close();
    reader2.Close();
    // Both readers are closed by now. From here the writer holds the file alone, and even a plain
    // reader is turned away.
    EXPECT_TRUE(writer.Open(name, BinaryFileStream::READ_WRITE_MODE, BinaryFileStream::eOPEN_IF_EXISTS));
    EXPECT_FALSE(reader1.Open(name, BinaryFileStream::READ_MODE, BinaryFileStream::eOPEN_IF_EXISTS));
}

TEST_F(FileStreamTest, PositionsPastFourGibibytes)
{
    const std::string name = Existing("sparse", "");
    // This is past 32 bits. Cut to 32 bits it would become 1 GiB + 7, which lies inside the file,
    // so a narrowed position would raise no error and just touch the wrong bytes.
    const int64 far = (5LL << 30) + 7;
    std::filesystem::resize_file(name, static_cast<std::uintmax_t>(far) + 10);
    BinaryFileStream file(name, BinaryFileStream::READ_WRITE_MODE, BinaryFileStream::eOPEN_IF_EXISTS);
    EXPECT_EQ(far + 10, file.GetFileSize());
    EXPECT_EQ(far, file.SetOutputPos(far, BinaryFileStream::eMOVE_FROM_BEGIN));
    file.Write("far", 3);
    EXPECT_EQ(far + 1, file.SetInputPos(far + 1, BinaryFileStream::eMOVE_FROM_BEGIN));
    EXPECT_EQ('a', file.Read());
    // The input position is far + 2 after the read, and the file ends at far + 10.
    EXPECT_EQ(8u, file.AvailableBytes());
    // The write left the output position at far + 3, so this cut has to pull it back by one.
    file.SetEndOfFile(far + 2, BinaryFileStream::eMOVE_FROM_BEGIN);
    EXPECT_EQ(far + 2, file.GetFileSize());
    EXPECT_EQ(far + 2, file.GetOutputPos());
}

TEST_F(FileStreamTest, WriteOfMoreThanTwoGibibytesInOneCall)
{
    // More than one system transfer can move; calloc'd pages cost no memory until touched.
    const std::uint64_t size = (2ULL << 30) + 4096 + 5;
    std::unique_ptr<char, decltype(&std::free)> data(static_cast<char*>(std::calloc(size, 1)), &std::free);
    ASSERT_TRUE(data);
    // Only the first and last bytes are set. The rest stays zero, so a transfer that stops early
    // or resumes at the wrong place shows up in the size or at the ends.
    data.get()[0] = 'S';
    data.get()[size - 1] = 'E';
    const std::string name = PathOf("large");
    BinaryFileStream file(name, BinaryFileStream::READ_WRITE_MODE, BinaryFileStream::eCREATE_ALWAYS);
    // On Linux one write call moves at most 2 GiB - 4096 bytes, so at least 8197 bytes are left
    // after the first and the stream has to carry on from there.
    file.Write(data.get(), size);
    data.reset();
    EXPECT_EQ(static_cast<int64>(size), file.GetFileSize());
    EXPECT_EQ(static_cast<int64>(size), file.GetOutputPos());
    EXPECT_EQ('S', file.Read());
    file.SetInputPos(-1, BinaryFileStream::eMOVE_FROM_END);
    EXPECT_EQ('E', file.Read());
    file.Close();
    // The file takes up more than 2 GiB, so it is removed as soon as the stream is closed.
    std::filesystem::remove(name);
}
