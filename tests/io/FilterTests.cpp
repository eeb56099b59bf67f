// FilterTests.cpp - the buffered and bounded filters.
#include "StreamTestSupport.h"

#include "Infrastructure/QorCore/BinaryFileStream.h"
#include "Infrastructure/QorCore/BoundedBinaryStream.h"
#include "Infrastructure/QorCore/BufferedBinaryStream.h"
#include "TestSupport/ExpectRaised.h"
#include "TestSupport/Files.h"

#include <gtest/gtest.h>

using namespace StreamTest;
using TestSupport::ExpectRaised;

namespace {

// Gives the byte at index i the value i, starting again at 0 after 255, so that a byte read
// through a filter tells its offset in the source. The tests put a filter over a memory or
// scripted end, or a real file in one case, and compare both what the caller gets and what calls
// reach that end.
std::string Numbered(int count)
{
    std::string bytes;
    for (int i = 0; i < count; ++i) {
        bytes.push_back(static_cast<char>(i));
    }
    return bytes;
}

} // namespace

TEST(BufferedInput, SmallFileIsReadInOneBlockInOrder)
{
    TestSupport::TemporaryDirectory dir;
    const std::string bytes = Numbered(51);
    TestSupport::WriteFile(dir / "f", bytes);
    BinaryFileStream file((dir / "f").string(), BinaryFileStream::READ_MODE, BinaryFileStream::eOPEN_IF_EXISTS);
    BufferedBinaryInputStream buffered(file, BufferedBinaryInputStream::DEFAULT_BUFFER_SIZE);
    // Nothing has been read yet, so the count has to include what the source still holds, not just
    // the buffer.
    EXPECT_EQ(51u, buffered.AvailableBytes());
    for (int i = 0; i < 51; ++i) {
        EXPECT_EQ(i, buffered.Read());
    }
    EXPECT_EQ(-1, buffered.Read());
}

TEST(BufferedInput, NotNowFromTheSourceIsMinusOneFromByteReadAndPassesThroughBlockRead)
{
    ScriptedSource source({-2, -2, 'x'});
    BufferedBinaryInputStream buffered(source, 8);
    // The first -2 is used up here. The byte read turns it into -1, so a caller that must tell
    // "not now" from the end needs the block read.
    EXPECT_EQ(-1, buffered.Read());
    char byte;
    EXPECT_EQ(-2, buffered.Read(&byte, 1));
}

TEST(BufferedInput, BlockReadOnEmptyBufferGoesStraightToTheSourceAndDoesNotRefill)
{
    MemorySource source(Numbered(100));
    BufferedBinaryInputStream buffered(source, 16);
    char buffer[40];
    // The request is larger than the buffer of 16, so the bytes go straight into the caller's
    // memory in one source read.
    EXPECT_EQ(40, buffered.Read(buffer, 40));
    EXPECT_EQ(1, source.blockReads);
    EXPECT_EQ(60u, source.AvailableBytes()); // nothing was read ahead after the caller's bytes
    // Byte 40 follows directly on the block, and fetching it costs the second source read, this
    // time a refill.
    EXPECT_EQ(40, buffered.Read());
    EXPECT_EQ(2, source.blockReads);
}

TEST(BufferedInput, SmallBlockReadsTakeOneSourceReadPerBufferful)
{
    const std::string bytes = Numbered(1 << 20);
    MemorySource source(bytes);
    BufferedBinaryInputStream buffered(source, 64 * 1024);
    std::string read;
    char block[64];
    int64 got;
    // The loop also stops on 0 or -2, so the check after it makes sure that it was the end that
    // stopped it.
    while ((got = buffered.Read(block, sizeof block)) > 0) {
        read.append(block, static_cast<std::size_t>(got));
    }
    EXPECT_EQ(-1, got);
    // Compared inside EXPECT_TRUE so that a failure does not print a megabyte of bytes.
    EXPECT_TRUE(read == bytes);
    // The 1 MiB source divided by the 64 KiB buffer gives 16 fills. Blocks of 64 bytes divide the
    // buffer evenly, so none of them straddles two fills.
    EXPECT_EQ(16 + 1, source.blockReads); // a buffer's worth each, then the end
}

// A source that records the size of each block read and reports a fixed count of available bytes,
// as a pipe reports what it holds.
class ReportingSource : public MemorySource {
public:
    ReportingSource(std::string bytes, uint64 available) : MemorySource(std::move(bytes)), m_available(available) {}

    using MemorySource::Read;
    // Notes the size asked for before passing the call on, since the tests check the request and
    // not what came back.
    int64 Read(void* buffer, int64 count) override
    {
        requests.push_back(count);
        return MemorySource::Read(buffer, count);
    }
    // The count is fixed and does not fall as bytes are read, so it need not agree with what the
    // source really holds.
    uint64 AvailableBytes() override { return m_available; }

    std::vector<int64> requests;

private:
    uint64 m_available;
};

TEST(BufferedInput, FillOnEmptyBufferAsksForTheRequestOrWhatTheSourceHoldsUpToTheBuffer)
{
    // The fields are what the source reports, what the caller asks for, the size the source must
    // then see, and what the caller gets back.
    struct Case {
        uint64 available;
        int64 count;
        int64 request;
        int64 returned;
    };
    // A count of 16 or more is passed on as it is. A smaller one becomes the larger of the count
    // and the available bytes, the latter capped at 16: with 6 available and 4 asked the request
    // is 6, with 2 available it stays 4. Asking a pipe for more than both could block for bytes
    // nobody needs yet.
    const Case cases[] = {
        {100, 4, 16, 4}, // a file: a whole buffer
        {6, 4, 6, 4},    // a pipe holding 6: those 6
        {2, 4, 4, 4},    // holding fewer than asked: the request
        {0, 4, 4, 4},    // holding none: the request, never more
        {100, 15, 16, 15},
        {100, 16, 16, 16}, // a buffer or more: straight through
        {100, 40, 40, 40},
    };
    for (const Case& c : cases) {
        ReportingSource source(Numbered(100), c.available);
        BufferedBinaryInputStream buffered(source, 16);
        char buffer[40] = {};
        EXPECT_EQ(c.returned, buffered.Read(buffer, c.count)) << c.available << " " << c.count;
        // Comparing with a list of one also proves that there was a single source read. This must
        // come before the byte read below, which may cause another.
        EXPECT_EQ(std::vector<int64>{c.request}, source.requests) << c.available << " " << c.count;
        EXPECT_EQ(c.count - 1, buffer[c.count - 1]);
        EXPECT_EQ(c.count, buffered.Read()) << "the next byte follows in order";
    }
}

TEST(BufferedInput, BlockReadServesBufferedBytesThenTheRestFromTheSource)
{
    MemorySource source(Numbered(30));
    BufferedBinaryInputStream buffered(source, 8);
    EXPECT_EQ(0, buffered.Read()); // buffer holds 0..7
    char buffer[10];
    EXPECT_EQ(5, buffered.Read(buffer, 5));
    EXPECT_EQ(5, buffer[4]);
    // Bytes 6 and 7 come from the buffer. The remaining 8 are a whole buffer's worth and leave
    // nothing buffered, so the 14 available afterwards are all in the source.
    EXPECT_EQ(10, buffered.Read(buffer, 10)); // 2 buffered, 8 from the source
    EXPECT_EQ(6, buffer[0]);
    EXPECT_EQ(15, buffer[9]);
    EXPECT_EQ(14u, buffered.AvailableBytes());
}

TEST(BufferedInput, ErrorAfterBufferedBytesKeepsThem)
{
    WarningRecorder warnings;
    ScriptedSource source({1, 2, ScriptedSource::kFAIL});
    BufferedBinaryInputStream buffered(source, 2);
    EXPECT_EQ(1, buffered.Read());
    unsigned char buffer[4] = {};
    // Byte 2 is still buffered when the source fails. Raising would lose it, so the call returns
    // the one byte it has and the error is reported as a warning.
    EXPECT_EQ(1, buffered.Read(buffer, 4));
    EXPECT_EQ(2, buffer[0]);
    EXPECT_EQ(1u, warnings.Messages<IOErrorDuringRead>().size());
}

TEST(BufferedInput, SkipInsideTheBufferAndPastIt)
{
    MemorySource source(Numbered(40));
    BufferedBinaryInputStream buffered(source, 8);
    EXPECT_EQ(0, buffered.Read());
    // Bytes 1 to 7 are unread, so the skip empties the buffer and the source stays at 8, with 32
    // of its 40 bytes left.
    EXPECT_TRUE(buffered.Skip(7)); // exactly the unread bytes: no refill
    EXPECT_EQ(32u, source.AvailableBytes());
    EXPECT_EQ(8, buffered.Read());
    // The unread bytes are 9 to 15; the source then gives up 16 to 18, which makes 19 the next
    // byte.
    EXPECT_TRUE(buffered.Skip(10)); // 7 buffered, 3 skipped in the source
    EXPECT_EQ(19, buffered.Read());
}

TEST(BufferedInput, FailedSkipInTheSourceKeepsTheUnreadBytes)
{
    ScriptedSource source({1, 2, 3, 4, 5});
    BufferedBinaryInputStream buffered(source, 3);
    EXPECT_EQ(1, buffered.Read());
    // Bytes 2 and 3 are buffered and the source has only two more, so 10 cannot be skipped. The
    // buffer may be dropped only once the source's skip has succeeded, or these two would be lost.
    EXPECT_FALSE(buffered.Skip(10));
    EXPECT_EQ(2, buffered.Read());
    EXPECT_EQ(3, buffered.Read());
}

TEST(BufferedOutput, SingleBytesReachTheTargetWhenTheFullBufferMeetsTheNextByte)
{
    MemorySink sink;
    BufferedBinaryOutputStream buffered(sink, BufferedBinaryOutputStream::DEFAULT_BUFFER_SIZE);
    for (int i = 0; i < 512; ++i) {
        buffered.Write(static_cast<unsigned char>(i));
    }
    EXPECT_TRUE(sink.bytes.empty());
    // A buffer that is exactly full is not written by itself. This byte needs the room, so the 512
    // go out as one block and 'x' stays held until the flush.
    buffered.Write('x');
    EXPECT_EQ(512u, sink.bytes.size());
    EXPECT_EQ((std::vector<std::string>{"w512"}), sink.calls);
    buffered.Flush();
    EXPECT_EQ((std::vector<std::string>{"w512", "w1", "f"}), sink.calls);
}

TEST(BufferedOutput, BlockWritesFlushFirstWhenTheyFillTheRoomAndBypassWhenLarge)
{
    MemorySink sink;
    BufferedBinaryOutputStream buffered(sink, 8);
    buffered.Write("abc", 3);
    // A block that would exactly fill the room sends the held bytes out first and is then held
    // itself, so only "abc" has arrived.
    buffered.Write("defgh", 5); // exactly the free room
    EXPECT_EQ("abc", sink.bytes);
    // Ten bytes exceed the buffer and go directly to the sink, but the held "defgh" has to be
    // written before them to keep the order.
    buffered.Write("0123456789", 10);
    EXPECT_EQ("abcdefgh0123456789", sink.bytes);
    EXPECT_EQ((std::vector<std::string>{"w3", "w5", "w10"}), sink.calls);
}

TEST(BufferedOutput, FailedFlushKeepsTheBytesAndCloseDeliversThem)
{
    MemorySink sink;
    BufferedBinaryOutputStream buffered(sink, 8);
    buffered.Write("held", 4);
    sink.failWrites = true;
    // The error reaches the caller and the four bytes stay held, so a later call can try again.
    ExpectRaised<IOTimeout>([&] { buffered.Flush(); });
    sink.failWrites = false;
    buffered.Close();
    EXPECT_EQ("held", sink.bytes);
    // The failed write left no entry. Close writes the held bytes, then flushes and closes the
    // target, in that order.
    EXPECT_EQ((std::vector<std::string>{"w4", "f", "c"}), sink.calls);
}

TEST(BufferedOutput, DestructorWritesTheHeldBytesWithoutFlushingOrClosing)
{
    MemorySink sink;
    {
        BufferedBinaryOutputStream buffered(sink, 8);
        buffered.Write("tail", 4);
    }
    // The destructor hands over the bytes but adds no "f" or "c": the target belongs to its owner
    // and may still be in use.
    EXPECT_EQ((std::vector<std::string>{"w4"}), sink.calls);
}

TEST(BufferedOutput, DestructorTurnsAWriteErrorIntoTheFlushWarning)
{
    WarningRecorder warnings;
    MemorySink sink;
    {
        BufferedBinaryOutputStream buffered(sink, 8);
        buffered.Write("lost", 4);
        // Set before the scope ends so that the destructor's own write fails. An exception leaving
        // a destructor would end the program, so the error has to become a warning.
        sink.failWrites = true;
    }
    EXPECT_EQ(1u, warnings.Messages<IOErrorDuringFlush>().size());
}

TEST(BoundedInput, StopsAtTheBound)
{
    MemorySource source(Numbered(50));
    BoundedBinaryInputStream bounded(source, 30);
    char buffer[20];
    EXPECT_EQ(20, bounded.Read(buffer, 20));
    // The source still has 30 bytes, but the bound allows only 10 more and the smaller number
    // counts.
    EXPECT_EQ(10u, bounded.AvailableBytes());
    EXPECT_EQ(10, bounded.Read(buffer, 20));
    EXPECT_EQ(-1, bounded.Read());
    EXPECT_EQ(-1, bounded.Read(buffer, 20));
    EXPECT_EQ(30u, bounded.NumBytesInput());
}

TEST(BoundedInput, SkipPastTheBoundUsesItUp)
{
    MemorySource source(Numbered(50));
    BoundedBinaryInputStream bounded(source, 30);
    EXPECT_TRUE(bounded.Skip(25));
    // Five bytes are left under the bound. They are skipped and the call returns false because 8
    // were asked for.
    EXPECT_FALSE(bounded.Skip(8));
    EXPECT_EQ(30u, bounded.NumBytesInput());
    EXPECT_EQ(-1, bounded.Read());
    // The source stands exactly at the bound, so whoever reads it next misses nothing.
    EXPECT_EQ(30, source.Read());
}

TEST(BoundedInput, SkipCountsOnlyTheBytesTheSourceHad)
{
    MemorySource source(Numbered(10));
    BoundedBinaryInputStream bounded(source, 30);
    // Here the source ends before the bound does, and only the 10 bytes it had are charged.
    EXPECT_FALSE(bounded.Skip(20));
    EXPECT_EQ(10u, bounded.NumBytesInput());
}

TEST(BoundedInput, NegativeResultsAreNotCounted)
{
    ScriptedSource source({-2, 'a'});
    // With a bound of 1, counting the -2 as a byte would use up the bound and 'a' could no longer
    // be read.
    BoundedBinaryInputStream bounded(source, 1);
    EXPECT_EQ(-2, bounded.Read());
    EXPECT_EQ('a', bounded.Read());
    EXPECT_EQ(1u, bounded.NumBytesInput());
}

TEST(BoundedOutput, ThirtyFirstByteIsRefused)
{
    MemorySink sink;
    BoundedBinaryOutputStream bounded(sink, 30);
    for (int i = 0; i < 30; ++i) {
        bounded.Write(static_cast<unsigned char>('a'));
    }
    EXPECT_EQ(30u, bounded.NumBytesOutput());
    const auto error = ExpectRaised<XIOExceededOutputLimit>([&] { bounded.Write(static_cast<unsigned char>('b')); });
    ASSERT_TRUE(error);
    EXPECT_STREQ("Attempted write operation exceeded the allowed number of output bytes", error->what());
    EXPECT_EQ(std::string(30, 'a'), sink.bytes);
    // The "b" is the sink's mark for a single-byte write, here the thirtieth 'a'; the refused byte
    // never reached the sink.
    EXPECT_EQ("b", sink.calls.back()); // no flush for a single byte
}

TEST(BoundedOutput, BlockPastTheBoundDeliversWhatFitsAndFlushes)
{
    MemorySink sink;
    BoundedBinaryOutputStream bounded(sink, 30);
    const std::string bytes = Numbered(40);
    // The first 30 bytes are written and flushed before the error is raised, so the caller must
    // not send the whole block again.
    ExpectRaised<XIOExceededOutputLimit>([&] { bounded.Write(bytes.data(), bytes.size()); });
    EXPECT_EQ(bytes.substr(0, 30), sink.bytes);
    EXPECT_EQ((std::vector<std::string>{"w30", "f"}), sink.calls);
    EXPECT_EQ(30u, bounded.NumBytesOutput());
}
