// BinaryStreamTests.cpp - the default operations of the stream interfaces, the filter bases, the
// chain events and the Boost Iostreams devices.
#include "StreamTestSupport.h"

#include "Infrastructure/QorCore/BufferedBinaryStream.h"
#include "TestSupport/ExpectRaised.h"

#include <boost/iostreams/stream.hpp>

#include <gtest/gtest.h>

using namespace StreamTest;
using TestSupport::ExpectRaised;

// Checks what the stream base classes do when a derived stream supplies little more than
// single-byte operations, and how stacked filters act on one another. Scripted sources and
// recording sinks show both the bytes and the order of the calls below. One rule recurs: an error
// after some bytes were read becomes a warning, while an error with nothing to keep reaches the
// caller. The last test puts the same streams behind Boost Iostreams.
TEST(DefaultBlockRead, CountBelowOneReadsNothing)
{
    for (const int64 count : {0LL, -5LL}) {
        ScriptedSource source({1, 2, 3});
        unsigned char buffer[4];
        EXPECT_EQ(0, source.Read(buffer, count)) << count;
        EXPECT_EQ(0, source.reads) << count;
    }
}

TEST(DefaultBlockRead, EndsAtTheFirstNegativeResult)
{
    struct Case {
        std::vector<int> script;
        int64 expected;
    };
    // A negative result at the start is returned itself; a later one ends the read, and the count
    // so far is returned. The last script has more bytes than the buffer, so the read stops at 5.
    const Case cases[] = {
        {{-2, 7}, -2},
        {{-1}, -1},
        {{10, 20, 30, -1, 40}, 3},
        {{10, 20, -2, 40}, 2},
        {{1, 2, 3, 4, 5, 6}, 5},
    };
    for (const Case& c : cases) {
        ScriptedSource source(c.script);
        unsigned char buffer[5] = {};
        EXPECT_EQ(c.expected, source.Read(buffer, 5));
        // Does not run for a negative expectation, where the buffer holds nothing to compare.
        for (int64 i = 0; i < c.expected; ++i) {
            EXPECT_EQ(c.script[i], buffer[i]);
        }
    }
}

TEST(DefaultBlockRead, ErrorAfterSomeBytesBecomesWarningAndKeepsThem)
{
    WarningRecorder warnings;
    ScriptedSource source({0xFE, 0xFF, ScriptedSource::kFAIL, 4});
    unsigned char buffer[10] = {};
    // The bytes 0xFE and 0xFF count as data, and the failure in third place ends the read with a
    // result of 2.
    EXPECT_EQ(2, source.Read(buffer, 10));
    EXPECT_EQ(0xFE, buffer[0]);
    EXPECT_EQ(0xFF, buffer[1]);
    const auto messages = warnings.Messages<IOErrorDuringRead>();
    ASSERT_EQ(1u, messages.size());
    EXPECT_EQ("Read of 10 bytes ended after 2 bytes read due to error:\n"
              "Timeout occurred during Read.  Info: scripted",
              messages[0]);
}

TEST(DefaultBlockRead, ErrorBeforeAnyByteReachesTheCaller)
{
    WarningRecorder warnings;
    ScriptedSource source({ScriptedSource::kFAIL, 4});
    unsigned char buffer[10] = {};
    ExpectRaised<IOTimeout>([&] { source.Read(buffer, 10); });
    EXPECT_TRUE(warnings.Messages<IOErrorDuringRead>().empty());
}

TEST(DefaultSkip, ZeroIsTrueWithoutReadingAndShortStreamIsFalse)
{
    ScriptedSource source({1, 2, 3});
    EXPECT_TRUE(source.Skip(0));
    EXPECT_EQ(0, source.reads);
    // The skip fails but still uses up the three bytes, as the next read shows.
    EXPECT_FALSE(source.Skip(5));
    EXPECT_EQ(-1, source.Read());
}

TEST(DefaultBlockWrite, WritesEachByteInOrder)
{
    MemorySink sink;
    // The qualified call goes past the sink's own block write to the default one, which the three
    // "b" entries show as single-byte writes.
    sink.BinaryOutputStream::Write("abc", 3);
    sink.BinaryOutputStream::Write("x", 0);
    EXPECT_EQ("abc", sink.bytes);
    EXPECT_EQ((std::vector<std::string>{"b", "b", "b"}), sink.calls);
}

TEST(OutputFilterClose, FlushErrorIsWarnedTargetClosedThenRethrown)
{
    WarningRecorder warnings;
    MemorySink sink;
    sink.failFlushes = true;
    BinaryOutputStreamFilter filter(sink);
    ExpectRaised<IOTimeout>([&] { filter.Close(); });
    // The failed flush does not keep the target open: it is closed first, and then the error goes
    // on to the caller.
    EXPECT_EQ((std::vector<std::string>{"f", "c"}), sink.calls);
    const auto messages = warnings.Messages<IOErrorDuringFlush>();
    ASSERT_EQ(1u, messages.size());
    EXPECT_EQ("Flush raised the following i/o error:\nTimeout occurred during Flush.  Info: test", messages[0]);
}

TEST(InputFilterClose, ClosesTheSource)
{
    MemorySource source("ab");
    BinaryInputStreamFilter filter(source);
    EXPECT_EQ('a', filter.Read());
    filter.Close();
    EXPECT_TRUE(source.closed);
}

TEST(ChainFlush, OuterFilterWritesBeforeInnerAndBottomIsFlushedLast)
{
    MemorySink sink;
    BufferedBinaryOutputStream inner(sink, 16);
    BufferedBinaryOutputStream outer(inner, 16);
    inner.Write("12", 2);
    // The outer bytes pass through the inner buffer, behind the "12" already there. Were the inner
    // filter emptied first, the sink would see two writes instead of the single "w5".
    outer.Write("345", 3);
    StreamLockSet locks;
    sink.FlushAllBufferedOutput(locks);
    EXPECT_EQ("12345", sink.bytes);
    EXPECT_EQ((std::vector<std::string>{"w5", "f"}), sink.calls);
    EXPECT_EQ(2u, locks.size()); // one write lock per buffered filter; the sink has none
}

TEST(ChainFlush, FirstFilterErrorReachesTheCallerAfterTheBottomFlush)
{
    MemorySink sink;
    BufferedBinaryOutputStream filter(sink, 16);
    filter.Write("held", 4);
    sink.failWrites = true;
    StreamLockSet locks;
    ExpectRaised<IOTimeout>([&] { sink.FlushAllBufferedOutput(locks); });
    // The failed write leaves no entry, and the bottom stream is flushed although the filter above
    // it failed.
    EXPECT_EQ((std::vector<std::string>{"f"}), sink.calls);
    sink.failWrites = false;
    filter.Flush(); // the bytes stayed held
    EXPECT_EQ("held", sink.bytes);
}

TEST(ChainInvalidation, DestroyedFilterIsNoLongerTold)
{
    MemorySource source("abcdef");
    {
        BufferedBinaryInputStream filter(source, 4);
        EXPECT_EQ('a', filter.Read());
    }
    StreamLockSet locks;
    source.InvalidateAllBufferedInput(locks); // would reach freed memory if the filter were still listed
    EXPECT_TRUE(locks.empty());
    // The filter had fetched "abcd" into its buffer of four and handed out 'a'. The other three
    // went with it, so the source continues at 'e'.
    EXPECT_EQ('e', source.Read()); // the stream below stays usable
}

TEST(IostreamsDevices, SourceEndsAtMinusOneAndSinkHasNoFlush)
{
    MemorySource source("line one\nline two");
    boost::iostreams::stream<BinaryInputStream::Source<char>> in{BinaryInputStream::Source<char>(source)};
    std::string first, second;
    std::getline(in, first);
    std::getline(in, second);
    EXPECT_EQ("line one", first);
    EXPECT_EQ("line two", second);
    // The second line has no newline, so getline finishes it by meeting the end, which the device
    // has to report from the stream's -1.
    EXPECT_TRUE(in.eof());

    MemorySink sink;
    {
        boost::iostreams::stream<BinaryOutputStream::Sink<char>> out{BinaryOutputStream::Sink<char>(sink)};
        out << "value " << 42;
        out.flush();
    }
    EXPECT_EQ("value 42", sink.bytes);
    // Flushing the Boost stream moves its characters to the sink but does not flush the sink
    // itself.
    for (const std::string& call : sink.calls) {
        EXPECT_NE("f", call);
    }
}
