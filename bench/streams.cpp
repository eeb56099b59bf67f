// streams.cpp - benchmarks of the Base64 filters, the data streams and the pipe, against OpenSSL's
// block coder, a plain table loop and pipe(2).
#include "Infrastructure/QorCore/Base64Stream.h"
#include "Infrastructure/QorCore/BinaryPipe.h"
#include "Infrastructure/QorCore/BufferedBinaryStream.h"
#include "Infrastructure/QorCore/DataStream.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#ifdef QORCORE_BENCH_OPENSSL
#include <openssl/evp.h>
#endif

namespace {

using namespace Qor::Core;

// 1 MiB is 1048576 bytes, or 349525 groups of three and one byte over, so Base64 text made from it
// ends in a padded group. The buffer sizes below have to allow for that.
constexpr std::size_t kDATA = 1 << 20;
// The sizes that the decoding cases take as an argument.
constexpr int64_t kSMALL = 1 << 20;
constexpr int64_t kLARGE = 64 << 20;

// Builds repeatable input without a random generator. 131 is odd, so i * 131 passes through all
// 256 byte values in 256 steps, and i >> 9 shifts the pattern by one after 512 bytes: index 0
// gives 0, index 2 gives 262 & 0xFF = 6, and index 512 gives 1.
std::string Data(std::size_t size)
{
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<char>((i * 131 + (i >> 9)) & 0xFF);
    }
    return bytes;
}

// Counts what it is given and keeps nothing.
class NullSink : public BinaryOutputStream {
public:
    using BinaryOutputStream::Write;
    void Write(const void* buffer, uint64 count) override
    {
        // Makes the pointer count as used, so the compiler cannot drop the work that produced it
        // although the bytes are never read.
        benchmark::DoNotOptimize(buffer);
        bytes += count;
    }
    void Write(unsigned char) override { ++bytes; }
    void Flush() override {}
    uint64 bytes = 0;
};

// Gives the bytes of a text, again from the start after the end when `cycle` is set.
class TextSource : public BinaryInputStream {
public:
    // The text is held by reference, not copied. It has to outlive the source and stay unchanged
    // while it is being read.
    explicit TextSource(const std::string& text, bool cycle = false) : m_text(text), m_cycle(cycle) {}
    int Read() override
    {
        Wrap();
        // The cast to unsigned char keeps a byte of 0xFF at 255, so it cannot be mistaken for the
        // -1 that marks the end.
        return m_next < m_text.size() ? static_cast<unsigned char>(m_text[m_next++]) : -1;
    }
    // Returns the number of bytes copied, which is less than count near the end, and -1 once
    // nothing is left. A cycling source does not join the end to the start within one call: it
    // hands out the remainder, and the next call begins again at 0. An empty text gives -1 even
    // when cycling.
    int64 Read(void* buffer, int64 count) override
    {
        Wrap();
        if (m_next >= m_text.size()) {
            return -1;
        }
        const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(count), m_text.size() - m_next);
        std::memcpy(buffer, m_text.data() + m_next, n);
        m_next += n;
        return static_cast<int64>(n);
    }
    uint64 AvailableBytes() override { return m_text.size() - m_next; }
    void Rewind() { m_next = 0; }

private:
    void Wrap()
    {
        if (m_cycle && m_next >= m_text.size()) {
            m_next = 0;
        }
    }
    const std::string& m_text;
    bool m_cycle;
    std::size_t m_next = 0;
};

// Appends what it is given to a text.
class KeepSink : public BinaryOutputStream {
public:
    explicit KeepSink(std::string& out) : m_out(out) {}
    using BinaryOutputStream::Write;
    void Write(const void* buffer, uint64 count) override { m_out.append(static_cast<const char*>(buffer), count); }
    void Write(unsigned char byte) override { m_out.push_back(static_cast<char>(byte)); }
    void Flush() override {}

private:
    std::string& m_out;
};

// Prepares the input of the decoding cases with the encoder under test. Flush comes before the
// return because a trailing partial group can be completed only once the input is known to have
// ended, and the local encoder is destroyed after the result has been formed.
std::string Encoded(const std::string& bytes, bool newlines)
{
    std::string text;
    KeepSink keep(text);
    Base64EncoderStream encoder(keep, newlines, 76, "\r\n");
    encoder.Write(bytes.data(), bytes.size());
    encoder.Flush();
    return text;
}

void BM_Base64EncodeFilter(benchmark::State& state)
{
    const std::string data = Data(kDATA);
    NullSink sink;
    // The encoder lives across the iterations and is not flushed between them, so they form one
    // continuous stream. As 1 MiB is one byte more than a multiple of three, successive iterations
    // start at different places within a group.
    Base64EncoderStream encoder(sink, state.range(0) != 0, 76, "\r\n");
    for (auto _ : state) {
        encoder.Write(data.data(), data.size());
    }
    // The rate counts raw bytes, not Base64 characters, here and in the decoding cases, so both
    // directions can be compared directly.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
}
BENCHMARK(BM_Base64EncodeFilter)->ArgName("newlines")->Arg(0)->Arg(1);

// The encoder's byte-by-byte form: one virtual call per byte, one target write per group.
void BM_Base64EncodeFilterByteByByte(benchmark::State& state)
{
    const std::string data = Data(kDATA);
    NullSink sink;
    Base64EncoderStream encoder(sink, state.range(0) != 0, 76, "\r\n");
    // Writing through the base class reference picks the single-byte overload as a caller that
    // knows just the base interface would.
    BinaryOutputStream& out = encoder;
    for (auto _ : state) {
        for (const char c : data) {
            out.Write(static_cast<unsigned char>(c));
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
}
BENCHMARK(BM_Base64EncodeFilterByteByByte)->ArgName("newlines")->Arg(0)->Arg(1);

// Decoding 1 MiB and 64 MiB: the larger runs out of the caches, as a big attachment does.
void BM_Base64DecodeFilter(benchmark::State& state)
{
    const std::string data = Data(static_cast<std::size_t>(state.range(1)));
    const std::string text = Encoded(data, state.range(0) != 0);
    std::vector<char> out(64 * 1024);
    for (auto _ : state) {
        // A source is exhausted after one pass, so a new source and decoder are made for each
        // iteration. Their construction is part of the measured time.
        TextSource source(text);
        Base64DecoderStream decoder(source);
        // The 64 KiB buffer is overwritten by successive reads, so decoding 1 MiB takes at least
        // 16 calls. Zero or a negative result ends the pass.
        while (decoder.Read(out.data(), static_cast<int64>(out.size())) > 0) {
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
}
// The values in Args follow the order of ArgNames: range(0) switches the line breaks and range(1)
// is the size before encoding. The large size runs without line breaks only.
BENCHMARK(BM_Base64DecodeFilter)
    ->ArgNames({"newlines", "bytes"})
    ->Args({0, kSMALL})
    ->Args({1, kSMALL})
    ->Args({0, kLARGE})
    ->Unit(benchmark::kMicrosecond);

void BM_Base64DecodeFilterByteByByte(benchmark::State& state)
{
    const std::string data = Data(kDATA);
    const std::string text = Encoded(data, state.range(0) != 0);
    for (auto _ : state) {
        TextSource source(text);
        Base64DecoderStream decoder(source);
        BinaryInputStream& in = decoder;
        int64 sum = 0;
        // Zero is a valid byte, so the loop has to test for a negative value. The sum gives the
        // decoded bytes a use that the compiler must keep.
        for (int byte = in.Read(); byte >= 0; byte = in.Read()) {
            sum += byte;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
}
BENCHMARK(BM_Base64DecodeFilterByteByByte)->ArgName("newlines")->Arg(0)->Arg(1);

// A plain table-driven loop over whole groups, without line breaks.
void BM_Base64EncodeTableLoop(benchmark::State& state)
{
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const std::string data = Data(kDATA);
    // The division rounds down to 349525 groups, or 1398100 characters; the extra 4 leave room for
    // one more group.
    std::string out(data.size() / 3 * 4 + 4, '\0');
    for (auto _ : state) {
        const auto* b = reinterpret_cast<const unsigned char*>(data.data());
        char* o = &out[0];
        for (std::size_t i = 0; i + 3 <= data.size(); i += 3, o += 4) {
            // Three bytes become four 6-bit indexes. For "Man" (77, 97, 110) they are 19, 22, 5
            // and 46, which the alphabet turns into "TWFu".
            o[0] = alphabet[b[i] >> 2];
            o[1] = alphabet[((b[i] & 3) << 4) | (b[i + 1] >> 4)];
            o[2] = alphabet[((b[i + 1] & 15) << 2) | (b[i + 2] >> 6)];
            o[3] = alphabet[b[i + 2] & 63];
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
}
BENCHMARK(BM_Base64EncodeTableLoop);

void BM_Base64DecodeTableLoop(benchmark::State& state)
{
    const std::string data = Data(kDATA);
    // Line breaks are left out because the loop steps through the text in fixed fours; a break
    // would shift all the groups after it.
    const std::string text = Encoded(data, false);
    unsigned char table[256];
    std::memset(table, 0xFF, sizeof table);
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    // Inverts the alphabet, so that 'A' gives 0 and '/' gives 63. The bound of 64 leaves out the
    // string's terminating null.
    for (unsigned char i = 0; i < 64; ++i) {
        table[static_cast<unsigned char>(alphabet[i])] = i;
    }
    // Has room for three bytes from every group, including the padded last one: 1398104 characters
    // give 1048578 bytes, two more than the data.
    std::string out(text.size() / 4 * 3, '\0');
    for (auto _ : state) {
        const auto* t = reinterpret_cast<const unsigned char*>(text.data());
        char* o = &out[0];
        for (std::size_t i = 0; i + 4 <= text.size(); i += 4, o += 3) {
            // Joins four 6-bit values into 24 bits, from which the casts below take one byte each.
            // "TWFu" gives 19, 22, 5 and 46, together 0x4D616E, which is "Man" again.
            const unsigned v = table[t[i]] << 18 | table[t[i + 1]] << 12 | table[t[i + 2]] << 6 | table[t[i + 3]];
            o[0] = static_cast<char>(v >> 16);
            o[1] = static_cast<char>(v >> 8);
            o[2] = static_cast<char>(v);
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
}
BENCHMARK(BM_Base64DecodeTableLoop);

#ifdef QORCORE_BENCH_OPENSSL
void BM_Base64EncodeEVP(benchmark::State& state)
{
    const std::string data = Data(kDATA);
    // EVP_EncodeBlock pads the last group and adds a terminating null, 1398105 bytes in all for
    // this input. The 8 spare bytes cover what the rounded-down division leaves out.
    std::vector<unsigned char> out(data.size() / 3 * 4 + 8);
    for (auto _ : state) {
        benchmark::DoNotOptimize(EVP_EncodeBlock(out.data(), reinterpret_cast<const unsigned char*>(data.data()),
                                                 static_cast<int>(data.size())));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
}
BENCHMARK(BM_Base64EncodeEVP);

void BM_Base64DecodeEVP(benchmark::State& state)
{
    const std::string data = Data(static_cast<std::size_t>(state.range(0)));
    // EVP_DecodeBlock takes one unbroken run of Base64 characters, so the text is made without
    // line breaks. Even for 64 MiB of data its length of 89478488 fits the int parameter.
    const std::string text = Encoded(data, false);
    std::vector<unsigned char> out(text.size() / 4 * 3 + 8);
    for (auto _ : state) {
        benchmark::DoNotOptimize(EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(text.data()),
                                                 static_cast<int>(text.size())));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
}
BENCHMARK(BM_Base64DecodeEVP)->ArgName("bytes")->Arg(kSMALL)->Arg(kLARGE)->Unit(benchmark::kMicrosecond);
#endif

// One mixed record of twelve values per iteration, through a data stream and a buffered filter.
void WriteRecord(DataOutputStream& out, int i)
{
    // The casts select the overloads, so the order and types here must match the extraction in
    // BM_DataStreamReadRecords. The two short values keep the low 16 bits: for i = 40000 the first
    // is 25536.
    out << 'r' << true << short(-i) << static_cast<unsigned short>(i) << i << static_cast<unsigned int>(i) << long(i)
        << 1.5f * i << 2.5 * i << int64(i) * 3 << uint64(i) << std::string("record");
}

void BM_DataStreamWriteRecords(benchmark::State& state)
{
    NullSink sink;
    BufferedBinaryOutputStream buffered(sink, BufferedBinaryOutputStream::DEFAULT_BUFFER_SIZE);
    DataOutputStream out(buffered);
    int i = 0;
    for (auto _ : state) {
        WriteRecord(out, ++i);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
// A fixed count replaces the library's own choice, so a run writes the same records, numbered from
// 1 to 1000000.
BENCHMARK(BM_DataStreamWriteRecords)->Iterations(1000000);

void BM_DataStreamReadRecords(benchmark::State& state)
{
    std::string records;
    {
        KeepSink keep(records);
        DataOutputStream out(keep);
        for (int i = 0; i < 1000; ++i) {
            WriteRecord(out, i);
        }
    }
    // Cycling lets 1000 prepared records serve a million reads. The text ends on a record
    // boundary, so starting again at 0 keeps the fields aligned with the variables.
    TextSource source(records, true);
    BufferedBinaryInputStream buffered(source, BufferedBinaryInputStream::DEFAULT_BUFFER_SIZE);
    DataInputStream in(buffered);
    char c;
    bool b;
    short s;
    unsigned short us;
    int n;
    unsigned int un;
    long l;
    float f;
    double d;
    int64 big;
    uint64 ubig;
    std::string text;
    for (auto _ : state) {
        in >> c >> b >> s >> us >> n >> un >> l >> f >> d >> big >> ubig >> text;
        benchmark::DoNotOptimize(d);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_DataStreamReadRecords)->Iterations(1000000);

// 16 MiB is a multiple of all the block sizes used below, so a writer sending whole blocks stops
// exactly at the total that the reader expects.
constexpr std::size_t kPIPE_BYTES = 16 << 20;

// Bytes from a writer thread to this one in blocks of range(0) through a ring of range(1).
void BM_BinaryPipeThroughput(benchmark::State& state)
{
    const auto block = static_cast<std::size_t>(state.range(0));
    std::vector<char> buffer(block, 'p');
    for (auto _ : state) {
        BinaryPipe pipe(static_cast<uint64>(state.range(1)), Elapse(60, Elapse::Seconds), Elapse(60, Elapse::Seconds));
        std::thread writer([&] {
            for (std::size_t sent = 0; sent < kPIPE_BYTES; sent += block) {
                pipe.Write(buffer.data(), block);
            }
        });
        std::vector<char> in(block);
        for (std::size_t got = 0; got < kPIPE_BYTES;) {
            // Adds what the call returned rather than the size asked for, so a short read does not
            // upset the count.
            got += static_cast<std::size_t>(pipe.Read(in.data(), static_cast<int64>(in.size())));
        }
        writer.join();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kPIPE_BYTES));
}
// The first pair lets 16 blocks fit in the ring, while in the others one block is as large as the
// ring. Real time is used because half the work runs in the writer thread, which the main thread's
// CPU time does not include.
BENCHMARK(BM_BinaryPipeThroughput)->Args({128, 2048})->Args({2048, 2048})->Args({65536, 65536})->UseRealTime();

void BM_PosixPipeThroughput(benchmark::State& state)
{
    const auto block = static_cast<std::size_t>(state.range(0));
    std::vector<char> buffer(block, 'p');
    for (auto _ : state) {
        int ends[2];
        if (::pipe(ends) != 0) {
            // Reports the failure and leaves before the writer thread exists, so there is nothing
            // to join or close.
            state.SkipWithError("pipe(2) failed");
            return;
        }
        std::thread writer([&] {
            for (std::size_t sent = 0; sent < kPIPE_BYTES;) {
                const ssize_t n = ::write(ends[1], buffer.data(), block);
                // A partial write advances by what was accepted and a failed one by nothing. The
                // next call can start from the front of the buffer again because all its bytes are
                // equal.
                sent += n > 0 ? static_cast<std::size_t>(n) : 0;
            }
        });
        std::vector<char> in(block);
        for (std::size_t got = 0; got < kPIPE_BYTES;) {
            const ssize_t n = ::read(ends[0], in.data(), in.size());
            got += n > 0 ? static_cast<std::size_t>(n) : 0;
        }
        // The writer is joined before the descriptors are closed, so it cannot write to a closed
        // end.
        writer.join();
        ::close(ends[0]);
        ::close(ends[1]);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kPIPE_BYTES));
}
BENCHMARK(BM_PosixPipeThroughput)->Arg(128)->Arg(2048)->Arg(65536)->UseRealTime();

} // namespace
