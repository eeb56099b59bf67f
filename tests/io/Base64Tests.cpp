// Base64Tests.cpp - the Base64 encoder and decoder: known vectors, padding inside the stream, line
// breaks, damaged text, and block operations that match the byte-by-byte forms.
#include "StreamTestSupport.h"

#include "Infrastructure/QorCore/Base64Stream.h"
#include "Infrastructure/QorCore/BinaryFileStream.h"
#include "Infrastructure/QorCore/BinaryPipe.h"
#include "Infrastructure/QorCore/BoundedBinaryStream.h"
#include "Infrastructure/QorCore/DataStream.h"
#include "TestSupport/ExpectRaised.h"
#include "TestSupport/Files.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <set>

using namespace StreamTest;

namespace {

// Encodes and decodes Base64 between in-memory sinks and sources and compares the text, the bytes
// and the calls that reach the stream below. The byte-by-byte forms serve as the reference for the
// block forms, over fixed vectors and over random data from fixed seeds. Decoder tests tell two
// negative results apart: -1 for an end or a group without digits, and -2 for a source that has no
// byte yet, after which the same decoder must be read again.
std::string EncodeBlock(const std::string& bytes, bool newlines = false, int lineLength = 76,
                        const std::string& newline = "\r\n")
{
    MemorySink sink;
    {
        Base64EncoderStream encoder(sink, newlines, lineLength, newline);
        encoder.Write(bytes.data(), bytes.size());
        encoder.Flush();
    }
    return sink.bytes;
}

// Gives the reference text for EncodeBlock: each byte goes through the single-byte Write, so
// groups and line breaks are built one byte at a time, and the final Flush pads what is left.
std::string EncodeByteByByte(const std::string& bytes, bool newlines, int lineLength, const std::string& newline)
{
    MemorySink sink;
    Base64EncoderStream encoder(sink, newlines, lineLength, newline);
    for (const char c : bytes) {
        // Through unsigned char a byte such as 0xFF is passed as 255 and not as a negative number.
        encoder.Write(static_cast<unsigned char>(c));
    }
    encoder.Flush();
    return sink.bytes;
}

// Reads from the decoder (byte by byte for a block size of 1) and appends the bytes until a read
// gives -1 or -2, which it returns.
int64 ReadUntilStopped(Base64DecoderStream& decoder, int64 blockSize, std::string& bytes)
{
    std::vector<char> buffer(static_cast<std::size_t>(blockSize));
    for (;;) {
        // A block size of 1 selects the single-byte Read, so callers cover both read forms by
        // changing one number.
        if (blockSize == 1) {
            const int byte = decoder.Read();
            if (byte < 0) {
                return byte;
            }
            bytes.push_back(static_cast<char>(byte));
            continue;
        }
        const int64 n = decoder.Read(buffer.data(), blockSize);
        if (n < 0) {
            return n;
        }
        bytes.append(buffer.data(), static_cast<std::size_t>(n));
    }
}

// Stops at the first negative result, which need not be the end of the text: with a block size of
// 1, "YQ==\n====YWJj" gives just "a", because the group without digits reads as -1.
std::string DecodeAll(const std::string& text, int64 blockSize)
{
    MemorySource source(text);
    Base64DecoderStream decoder(source);
    std::string bytes;
    ReadUntilStopped(decoder, blockSize, bytes);
    return bytes;
}

// A non-blocking source over a text that has no byte yet (-2) once at each of the stall offsets,
// in both read forms; a block read gives the bytes up to the next stall.
class StallingSource : public BinaryInputStream {
public:
    StallingSource(std::string text, std::set<std::size_t> stalls) : m_text(std::move(text)), m_stalls(std::move(stalls)) {}

    int Read() override
    {
        // An unsigned byte keeps the values 0 to 255 apart from the negative results, which are
        // passed on as they are.
        unsigned char byte = 0;
        const int64 result = Read(&byte, 1);
        return result == 1 ? byte : static_cast<int>(result);
    }
    // With ten characters, a stall at 4 and a count of 8, the calls give 4 bytes, then -2, then
    // the last 6 bytes, then -1.
    int64 Read(void* buffer, int64 count) override
    {
        // This comes before the stall check, so an empty request does not use up a stall.
        if (count < 1) {
            return 0;
        }
        // Erasing the offset makes each stall happen once. The test comes before the one for the
        // end, so a stall at the text's length gives -2 first and -1 on the next call.
        if (m_stalls.erase(m_next) != 0) {
            return -2;
        }
        if (m_next >= m_text.size()) {
            return -1;
        }
        // The stall at m_next has just been ruled out, so the one found lies further on and at
        // least one byte is copied.
        const auto stall = m_stalls.lower_bound(m_next);
        const std::size_t end = stall == m_stalls.end() ? m_text.size() : std::min(*stall, m_text.size());
        const std::size_t n = std::min(static_cast<std::size_t>(count), end - m_next);
        m_text.copy(static_cast<char*>(buffer), n, m_next);
        m_next += n;
        return static_cast<int64>(n);
    }
    // Counts the whole rest of the text, including what lies behind later stalls.
    uint64 AvailableBytes() override { return m_text.size() - m_next; }

private:
    std::string m_text;
    std::set<std::size_t> m_stalls;
    std::size_t m_next = 0;
};

// Draws from the caller's generator and advances it, so with a fixed seed the data of a failing
// round comes back on the next run, as long as the order of draws stays the same.
std::string RandomBytes(std::mt19937& random, std::size_t size)
{
    std::string bytes(size, '\0');
    for (char& c : bytes) {
        c = static_cast<char>(random() & 0xFF);
    }
    return bytes;
}

// Up to 63 characters of digits, "=", white space and bytes outside the alphabet.
std::string RandomText(std::mt19937& random)
{
    // The pad character stands in the list twice and is drawn twice as often as each other
    // character, which makes short and digitless groups more common.
    const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/== \r\n-*";
    std::string text(random() % 64, ' ');
    for (char& c : text) {
        c = alphabet[random() % alphabet.size()];
    }
    return text;
}

} // namespace

TEST(Base64Encoder, KnownVectors)
{
    const std::pair<const char*, const char*> vectors[] = {
        {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}, {"a", "YQ=="},
        {"ab", "YWI="},   {"abc", "YWJj"},
    };
    for (const auto& vector : vectors) {
        EXPECT_EQ(vector.second, EncodeBlock(vector.first)) << vector.first;
    }
    // The bytes FF FE FD split into the six-bit values 63, 63, 59 and 61, giving "//79". FC alone
    // gives 63 and 0, then two pads.
    EXPECT_EQ("//79/A==", EncodeBlock("\xFF\xFE\xFD\xFC"));
}

TEST(Base64Encoder, FlushPadsInsideTheStreamAndLaterBytesStartNewGroups)
{
    MemorySink sink;
    Base64EncoderStream encoder(sink, false, 76, "\r\n");
    encoder.Write('a');
    encoder.Flush();
    // The flush has closed the group of 'a', so these two bytes form a group of their own, "8P8=",
    // instead of completing the earlier one.
    encoder.Write("\xF0\xFF", 2);
    encoder.Flush();
    // Three bytes make a whole group, which reaches the sink without a flush.
    encoder.Write("a\xF0\xFF", 3);
    EXPECT_EQ("YQ==8P8=YfD/", sink.bytes);
    encoder.Flush(); // nothing pending: the target is still flushed
    EXPECT_EQ("f", sink.calls.back());
    EXPECT_EQ("YQ==8P8=YfD/", sink.bytes);
}

TEST(Base64Encoder, LinesOfSeventySixAndOfTen)
{
    const std::string line = EncodeBlock(std::string(57, 'x'), true, 76, "\r\n");
    // 57 bytes are 19 groups, or 76 characters, and the two of the line break make 78.
    EXPECT_EQ(78u, line.size());
    EXPECT_EQ("\r\n", line.substr(76));
    const std::string longer = EncodeBlock(std::string(60, 'x'), true, 76, "\r\n");
    // The twentieth group starts the second line. That line is not full, so neither the group nor
    // the flush puts a break after it.
    EXPECT_EQ(line + "eHh4", longer);

    // Length 10 is reached after three groups: lines of 12 characters.
    EXPECT_EQ("YWFhYWFhYWFh\nYWFhYWFhYWFh\nYWE=", EncodeBlock(std::string(20, 'a'), true, 10, "\n"));
    // Groups are not split: a length of 3 is passed by the first group of four characters, so a
    // break follows each group.
    EXPECT_EQ("YWFh|YWFh|", EncodeBlock("aaaaaa", true, 3, "|"));
}

TEST(Base64Encoder, BlockWritesGiveTheTextOfByteByByteWrites)
{
    std::mt19937 random(7);
    // Divided by three, these sizes leave remainders of 0, 1 and 2, so the text ends in no pad,
    // two pads and one pad.
    for (const std::size_t size : {1u, 2u, 3u, 100u, 5000u, 20000u}) {
        const std::string bytes = RandomBytes(random, size);
        for (const int length : {3, 10, 76}) {
            EXPECT_EQ(EncodeByteByByte(bytes, true, length, "\r\n"), EncodeBlock(bytes, true, length, "\r\n"))
                << size << " " << length;
        }
        // The two calls pass different newline strings, which has no effect on the text while line
        // breaks are off.
        EXPECT_EQ(EncodeByteByByte(bytes, false, 76, ""), EncodeBlock(bytes)) << size;
    }
}

TEST(Base64Encoder, LineCountCarriesOverNewSettingsAndSplitWrites)
{
    MemorySink sink;
    Base64EncoderStream encoder(sink, true, 8, "\n");
    encoder.Write("ab", 2);
    encoder.Write("cdef", 4); // the pending bytes complete a group before the block
    // The first six bytes filled a line of 8 characters and its break is written, so the new
    // settings begin with an empty line.
    encoder.InsertNewlines(true, 12, "#");
    encoder.Write("ghijkl", 6);
    encoder.Flush();
    // The line holds 8 of its 12 characters, so there is no "#" yet.
    EXPECT_EQ("YWJjZGVm\nZ2hpamts", sink.bytes);
    encoder.Write("m", 1);
    encoder.Flush();
    EXPECT_EQ("YWJjZGVm\nZ2hpamts" "bQ==#", sink.bytes); // 12 characters since the last newline
}

TEST(Base64Encoder, DestructorWritesThePaddedGroupWithoutFlushing)
{
    MemorySink sink;
    {
        Base64EncoderStream encoder(sink, false, 76, "\r\n");
        // Two bytes stay pending in the encoder, since a group needs three; leaving the scope is
        // what writes them.
        encoder.Write("ab", 2);
    }
    EXPECT_EQ("YWI=", sink.bytes);
    // The padded group goes out as one write of four characters, and the missing "f" shows that
    // the destructor does not flush the sink.
    EXPECT_EQ((std::vector<std::string>{"w4"}), sink.calls);
}

TEST(Base64Encoder, DestructorTurnsATargetErrorIntoAWarning)
{
    WarningRecorder warnings;
    MemorySink sink;
    {
        Base64EncoderStream encoder(sink, false, 76, "\r\n");
        encoder.Write('a');
        // Set after the write: the single byte is still pending, so the sink's failure is first
        // met in the destructor. An exception leaving a destructor would end the program, hence
        // the warning.
        sink.failWrites = true;
    }
    EXPECT_EQ(1u, warnings.Messages<IOErrorDuringFlush>().size());
}

TEST(Base64Encoder, BoundedTargetReceivesThePrefixThatFits)
{
    for (const bool block : {false, true}) {
        MemorySink sink;
        BoundedBinaryOutputStream bounded(sink, 10);
        Base64EncoderStream encoder(bounded, false, 76, "");
        // Twelve bytes encode to 16 characters, six more than the bound allows.
        const std::string bytes = "abcdefghijkl";
        try {
            if (block) {
                encoder.Write(bytes.data(), bytes.size());
            } else {
                for (const char c : bytes) {
                    encoder.Write(static_cast<unsigned char>(c));
                }
            }
            // Reached when the writes raise nothing, which would otherwise let the test pass
            // unnoticed.
            ADD_FAILURE() << "the bound was not reached";
        } catch (const XIOExceededOutputLimit&) {
        }
        // Two whole groups fit, and then the first two characters of the third, "Z2hp". The part
        // that fits is delivered even though the write as a whole raises an error.
        EXPECT_EQ("YWJjZGVmZ2", sink.bytes) << block;
        // The encoder is destroyed before the bounded stream and the sink, so its destructor would
        // still write into them.
        sink.failWrites = true; // the destructor has nothing more to give
    }
}

TEST(Base64Decoder, KnownTextsAndDamagedOnes)
{
    // Characters outside the alphabet are passed over, '-' and '_' included, and the end of the
    // text stands in for missing pads. "Y" is 24, or 011000 in six bits; two zero bits behind it
    // give 0x60, the backquote. The literals after \xFF are split because 'a' is a hex digit and
    // would join the escape.
    const std::pair<const char*, const char*> cases[] = {
        {"YWJj", "abc"},         {"YW\r\nJj", "abc"}, {"YQ==", "a"},     {"YQ", "a"},
        {"YWI", "ab"},           {"YQ==8P8=YfD/", "a\xF0\xFF" "a\xF0\xFF"},
        {"====", ""},            {"", ""},            {" Y-W_J j!", "abc"}, {"Zm9vYmFy", "foobar"},
        {"Y", "`"}, // one digit gives one byte from its six bits
    };
    for (const auto& c : cases) {
        // The sizes stand for the single-byte form, a block that cuts through a group, one that
        // matches a group, and one larger than the whole result.
        for (const int64 block : {1, 2, 3, 64}) {
            EXPECT_EQ(c.second, DecodeAll(c.first, block)) << c.first << " block " << block;
        }
    }
}

TEST(Base64Decoder, GroupWithoutDigitsEndsTheReadAndTheNextReadGoesOn)
{
    MemorySource source("YQ==\n====YWJj");
    Base64DecoderStream decoder(source);
    EXPECT_EQ('a', decoder.Read());
    // The line break is passed over, and the four pads form a group that yields no byte. That
    // reads as -1 although the source still holds text.
    EXPECT_EQ(-1, decoder.Read());
    EXPECT_EQ('a', decoder.Read());

    MemorySource blockSource("YQ==\n====YWJj");
    Base64DecoderStream blocks(blockSource);
    char buffer[8];
    EXPECT_EQ(1, blocks.Read(buffer, 8)); // the group without digits ends the first read
    // The digitless group was used up by the first read, so this one starts at "YWJj".
    EXPECT_EQ(3, blocks.Read(buffer, 8));
    EXPECT_EQ("abc", std::string(buffer, 3));
}

TEST(Base64Decoder, BlockReadsReadTheSameSourceCharactersAsByteByByte)
{
    std::mt19937 random(11);
    for (int round = 0; round < 200; ++round) {
        const std::string text = RandomText(random);
        const int64 block = 1 + random() % 12;
        MemorySource byteSource(text);
        Base64DecoderStream bytes(byteSource);
        MemorySource blockSource(text);
        Base64DecoderStream blocks(blockSource);
        // The steps go on after a negative result on purpose: both decoders must also agree on how
        // they continue past a digitless group and at the end.
        for (int step = 0; step < 6; ++step) {
            std::string expected;
            // The qualified call runs the default block read of the base class, which is built on
            // single-byte reads, and so gives the reference. The string is assigned inside the
            // argument to have room for the block before its address is taken.
            const int64 expectedResult = bytes.BinaryInputStream::Read(&(expected = std::string(block, '\0'))[0], block);
            std::string actual(static_cast<std::size_t>(block), '\0');
            const int64 result = blocks.Read(&actual[0], block);
            ASSERT_EQ(expectedResult, result) << text << " block " << block << " step " << step;
            // A negative result is no length, so there are no bytes to compare.
            if (result > 0) {
                EXPECT_EQ(expected.substr(0, result), actual.substr(0, result)) << text;
            }
            // Equal results are not enough: a block read that took more characters than it needed
            // would leave the source at another place for whoever reads it next.
            EXPECT_EQ(byteSource.AvailableBytes(), blockSource.AvailableBytes()) << text << " step " << step;
        }
    }
}

// Long runs of digits with now and then a line break, a pad, a byte outside the alphabet or a
// group without digits, as larger texts hold them.
std::string RandomLongText(std::mt19937& random)
{
    const std::string digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const std::string others[] = {"\r\n", "\n", "=", "==", "====", "*", " ", "A=", "-"};
    std::string text;
    const std::size_t size = 1 + random() % 40000;
    // A run adds up to 199 digits and one separator, so the text can end somewhat longer than the
    // drawn size. The separators shift where groups begin, which keeps long runs from staying
    // aligned.
    while (text.size() < size) {
        const std::size_t run = random() % 200;
        for (std::size_t i = 0; i < run; ++i) {
            text += digits[random() % digits.size()];
        }
        text += others[random() % (sizeof others / sizeof others[0])];
    }
    return text;
}

// Every byte of the text in reads of `blockSize` bytes: a group without digits ends a read, and
// the reads go on past it until nothing is left, the places kept by the decoder included.
std::string DecodeThrough(const std::string& text, int64 blockSize)
{
    MemorySource source(text);
    Base64DecoderStream decoder(source);
    std::string bytes;
    // The count of reads limits the loop to one pass more than there are characters, so a decoder
    // whose available count does not reach zero cannot hang the test.
    for (std::size_t reads = 0; reads <= text.size() && decoder.AvailableBytes() != 0; ++reads) {
        ReadUntilStopped(decoder, blockSize, bytes);
    }
    // A few more passes after the available count is zero pick up what the count left out. At the
    // real end they add nothing.
    for (int reads = 0; reads < 4; ++reads) {
        ReadUntilStopped(decoder, blockSize, bytes);
    }
    return bytes;
}

TEST(Base64Decoder, LongTextsInLargeBlocksGiveTheBytesOfByteByByteReads)
{
    std::mt19937 random(29);
    for (int round = 0; round < 60; ++round) {
        const std::string text = RandomLongText(random);
        const std::string expected = DecodeThrough(text, 1);
        // Guards the comparison itself: if decoding stopped early for each block size, the results
        // could be equal and yet cover little of the text.
        ASSERT_GE(expected.size(), text.size() / 2) << "round " << round;
        // 13, 4099 and 65536 are no multiples of three and so end inside a group, while 48 is
        // exactly 16 groups. The largest exceeds the length of the texts, so one read can ask for
        // everything.
        for (const int64 block : {int64(13), int64(48), int64(4099), int64(64 * 1024)}) {
            ASSERT_EQ(expected, DecodeThrough(text, block)) << "round " << round << " block " << block;
        }
    }
}

TEST(Base64Decoder, NonBlockingSourceWithoutAByteYetKeepsTheGroupForTheNextRead)
{
    struct Case {
        const char* first;
        const char* second;
        const char* afterFirst;
        const char* afterBoth;
        const char* atEnd; // once the pipe is closed
    };
    // In the first case "YWJj" decodes at once and "ZG" has to wait, since a group is complete
    // with four digits or pads; "Vm" then finishes it as "def". In the second the digits "ZG"
    // never get a partner, and closing the pipe releases them as "d".
    const Case cases[] = {
        {"YWJjZG", "VmZ2hp", "abc", "abcdefghi", "abcdefghi"}, // "abcdefghi" in two halves
        {"YWJjZG", "", "abc", "abc", "abcd"},                // the end gives the short group
        {"YQ=", "=", "", "a", "a"},
        {"YW\r\n", "Jj", "", "abc", "abc"},
        {"YQ", "==YWJj", "", "aabc", "aabc"},
        {"", "YWJj", "", "abc", "abc"}, // an empty open pipe is no end
    };
    for (const Case& c : cases) {
        for (const int64 block : {1, 2, 64}) {
            // With a wait of zero seconds, reading the open but empty pipe gives -2 at once
            // instead of blocking this single thread.
            BinaryPipe pipe(64, Elapse(0, Elapse::Seconds));
            Base64DecoderStream decoder(pipe);
            std::string bytes;
            pipe.Write(c.first, std::strlen(c.first));
            EXPECT_EQ(-2, ReadUntilStopped(decoder, block, bytes)) << c.first << " block " << block;
            EXPECT_EQ(c.afterFirst, bytes) << c.first << " block " << block;
            pipe.Write(c.second, std::strlen(c.second));
            // The result is -2 again, even where nothing new was written, because the pipe is
            // still open.
            EXPECT_EQ(-2, ReadUntilStopped(decoder, block, bytes)) << c.first << " block " << block;
            EXPECT_EQ(c.afterBoth, bytes) << c.first << " block " << block;
            // From here on an empty pipe means the end, which turns -2 into -1 and lets a short
            // group out.
            pipe.Close();
            EXPECT_EQ(-1, ReadUntilStopped(decoder, block, bytes)) << c.first << " block " << block;
            EXPECT_EQ(c.atEnd, bytes) << c.first << " block " << block;
        }
    }
}

TEST(Base64Decoder, StallsOfTheSourceChangeNoDecodedByte)
{
    std::mt19937 random(13);
    for (int round = 0; round < 300; ++round) {
        const std::string text = RandomText(random);
        std::set<std::size_t> stalls;
        for (std::size_t i = random() % 6; i > 0; --i) {
            // The modulus includes the length itself, so a stall can also come just before the
            // end. Equal offsets fall together in the set.
            stalls.insert(random() % (text.size() + 1));
        }
        const int64 block = 1 + random() % 12;
        StallingSource source(text, stalls);
        Base64DecoderStream decoder(source);
        std::string bytes;
        int64 result = -2;
        // A stall is used up when it is reported, so at most stalls.size() results of -2 can come
        // before the -1. The source works on its own set, and the size here stays unchanged.
        for (std::size_t reads = 0; result == -2 && reads <= stalls.size(); ++reads) {
            result = ReadUntilStopped(decoder, block, bytes);
        }
        EXPECT_EQ(-1, result) << text << " block " << block;
        // The reference uses the same block size, and the same DecodeAll rule of stopping at the
        // first negative result.
        EXPECT_EQ(DecodeAll(text, block), bytes) << text << " block " << block;
    }
}

TEST(Base64Decoder, SkipCountsDecodedBytes)
{
    MemorySource source("YWJj");
    Base64DecoderStream decoder(source);
    // Two decoded bytes, 'a' and 'b', are skipped; two characters of the text would not even make
    // up two bytes.
    EXPECT_TRUE(decoder.Skip(2));
    EXPECT_EQ('c', decoder.Read());
    EXPECT_FALSE(decoder.Skip(1));
}

TEST(Base64Decoder, AvailableBytesIsThreeQuartersOfTheSourcePlusWaitingBytes)
{
    MemorySource source("YWJjZGVm");
    Base64DecoderStream decoder(source);
    // Eight characters make two groups of three bytes.
    EXPECT_EQ(6u, decoder.AvailableBytes());
    EXPECT_EQ('a', decoder.Read());
    EXPECT_EQ(5u, decoder.AvailableBytes()); // 4 characters left, 2 decoded bytes waiting
}

TEST(Base64Decoder, NewInputPositionDropsDecodedBytes)
{
    TestSupport::TemporaryDirectory dir;
    TestSupport::WriteFile(dir / "b64", "YWJjZGVm");
    BinaryFileStream file((dir / "b64").string(), BinaryFileStream::READ_MODE, BinaryFileStream::eOPEN_IF_EXISTS);
    Base64DecoderStream decoder(file);
    EXPECT_EQ('a', decoder.Read());
    // The first read decoded a whole group, so the decoder still holds 'b' and 'c' when the file
    // is moved beneath it. The move is made on the file, not the decoder, so word of it has to
    // travel up the chain.
    file.SetInputPos(0, BinaryFileStream::eMOVE_FROM_BEGIN);
    EXPECT_EQ('a', decoder.Read()); // not the stale 'b'
}

TEST(Base64RoundTrip, RecordWithStringsIsFortyOneGroups)
{
    MemorySink text;
    {
        Base64EncoderStream encoder(text, true, 10, "\n");
        DataOutputStream out(encoder);
        out << 'a' << short(-16) << std::string("QorString value") << std::wstring(L"UnicodeString value");
        // The sizes are 1 + 2 + (4 + 15) + (4 + 38) + (4 + 55) = 123, which three divides, so the
        // text needs no pads. A change to one of the strings changes the group count below.
        out << std::string(55, 'x'); // 123 bytes in all
        encoder.Flush();
    }
    std::string digits = text.bytes;
    // The line breaks are taken out for counting; the decoder further down gets the text with
    // them.
    digits.erase(std::remove(digits.begin(), digits.end(), '\n'), digits.end());
    EXPECT_EQ(41u * 4, digits.size());
    MemorySource source(text.bytes);
    Base64DecoderStream decoder(source);
    DataInputStream in(decoder);
    char c;
    short s;
    std::string narrow, filler;
    std::wstring wide;
    in >> c >> s >> narrow >> wide >> filler;
    EXPECT_EQ('a', c);
    EXPECT_EQ(-16, s);
    EXPECT_EQ("QorString value", narrow);
    EXPECT_TRUE(wide == L"UnicodeString value");
    EXPECT_EQ(std::string(55, 'x'), filler);
    EXPECT_EQ(-1, decoder.Read());
}

TEST(Base64Decoder, SourceErrorAfterDecodedBytesKeepsThemAndOtherwiseReachesTheCaller)
{
    // Gives its text in one block, then fails every read.
    class FailingAfterText : public BinaryInputStream {
    public:
        explicit FailingAfterText(std::string text) : m_text(std::move(text)) {}
        int Read() override { return Fail(); }
        int64 Read(void* buffer, int64 count) override
        {
            // Once the text is given out, block reads fail as the single-byte read does, so the
            // decoder meets the error whichever form it uses.
            if (m_text.empty()) {
                return Fail();
            }
            const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(count), m_text.size());
            m_text.copy(static_cast<char*>(buffer), n);
            m_text.erase(0, n);
            return static_cast<int64>(n);
        }
        uint64 AvailableBytes() override { return m_text.size(); }

    private:
        static int Fail()
        {
            IOTimeout("Read", "test").RaiseError(QOR_CODE_CONTEXT(), "Test");
            return -1;
        }
        std::string m_text;
    } source("YWJjZGVm");
    WarningRecorder warnings;
    Base64DecoderStream decoder(source);
    char buffer[9];
    // Nine bytes need twelve characters and the source has eight, so the decoder goes back for
    // more and meets the error with six bytes already decoded.
    EXPECT_EQ(6, decoder.Read(buffer, 9));
    EXPECT_EQ("abcdef", std::string(buffer, 6));
    const auto messages = warnings.Messages<IOErrorDuringRead>();
    ASSERT_EQ(1u, messages.size());
    EXPECT_EQ("Read of 9 bytes ended after 6 bytes read due to error:\nTimeout occurred during Read.  Info: test",
              messages[0]);
    // With no decoded bytes left to save, the same error now goes to the caller instead of
    // becoming a warning.
    TestSupport::ExpectRaised<IOTimeout>([&] { decoder.Read(buffer, 9); });
}
