// streams.cpp - benchmarks of the Base64 filters, the buffered file filters, the data streams and
// the pipe, against OpenSSL's block coder, a plain table loop, stdio, memcpy and pipe(2).
#include "Infrastructure/QorCore/Base64Stream.h"
#include "Infrastructure/QorCore/BinaryFileStream.h"
#include "Infrastructure/QorCore/BinaryPipe.h"
#include "Infrastructure/QorCore/BufferedBinaryStream.h"
#include "Infrastructure/QorCore/DataStream.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#ifdef QORCORE_BENCH_OPENSSL
#include <openssl/evp.h>
#endif

namespace {

using namespace Qor::Core;

// 64 MiB in whole Base64 groups.
constexpr std::size_t kDATA = (64 << 20) / 3 * 3;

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
    explicit TextSource(const std::string& text, bool cycle = false) : m_text(text), m_cycle(cycle) {}
    int Read() override
    {
        Wrap();
        return m_next < m_text.size() ? static_cast<unsigned char>(m_text[m_next++]) : -1;
    }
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

// Stores what it is given into preallocated output, from its start again after each Rewind.
class ArraySink : public BinaryOutputStream {
public:
    explicit ArraySink(std::string& out) : m_out(out) {}
    using BinaryOutputStream::Write;
    void Write(const void* buffer, uint64 count) override
    {
        std::memcpy(&m_out[m_next], buffer, count);
        m_next += count;
    }
    void Write(unsigned char byte) override { m_out[m_next++] = static_cast<char>(byte); }
    void Flush() override {}
    void Rewind() { m_next = 0; }

private:
    std::string& m_out;
    std::size_t m_next = 0;
};

const char kALPHABET[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The peer's encoding: a plain table-driven loop over whole groups, without line breaks.
void EncodeTableLoop(const std::string& data, std::string& out)
{
    const auto* b = reinterpret_cast<const unsigned char*>(data.data());
    char* o = &out[0];
    for (std::size_t i = 0; i + 3 <= data.size(); i += 3, o += 4) {
        o[0] = kALPHABET[b[i] >> 2];
        o[1] = kALPHABET[((b[i] & 3) << 4) | (b[i + 1] >> 4)];
        o[2] = kALPHABET[((b[i + 1] & 15) << 2) | (b[i + 2] >> 6)];
        o[3] = kALPHABET[b[i + 2] & 63];
    }
}

// The data and its encoding without line breaks, made once.
const std::string& BenchData()
{
    static const std::string data = Data(kDATA);
    return data;
}

const std::string& BenchText()
{
    static const std::string text = [] {
        std::string out(kDATA / 3 * 4, '\0');
        EncodeTableLoop(BenchData(), out);
        return out;
    }();
    return text;
}

void CheckOutput(benchmark::State& state, const std::string& out, const std::string& expected)
{
    if (out != expected) {
        state.SkipWithError("the output differs from the peer's");
    }
}

// The encoder writes into preallocated output of the text's size and is flushed per iteration.
void BM_Base64EncodeFilter(benchmark::State& state)
{
    const std::string& data = BenchData();
    std::string out(BenchText().size(), '\0');
    ArraySink sink(out);
    Base64EncoderStream encoder(sink, false, 76, "\r\n");
    for (auto _ : state) {
        sink.Rewind();
        encoder.Write(data.data(), data.size());
        encoder.Flush();
        benchmark::DoNotOptimize(out.data());
    }
    CheckOutput(state, out, BenchText());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
}
BENCHMARK(BM_Base64EncodeFilter)->Unit(benchmark::kMillisecond);

// The encoder's byte-by-byte form: one virtual call per byte, one target write per group.
void BM_Base64EncodeFilterByteByByte(benchmark::State& state)
{
    const std::string& data = BenchData();
    std::string out(BenchText().size(), '\0');
    ArraySink sink(out);
    Base64EncoderStream encoder(sink, false, 76, "\r\n");
    BinaryOutputStream& stream = encoder;
    for (auto _ : state) {
        sink.Rewind();
        for (const char c : data) {
            stream.Write(static_cast<unsigned char>(c));
        }
        encoder.Flush();
        benchmark::DoNotOptimize(out.data());
    }
    CheckOutput(state, out, BenchText());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
}
BENCHMARK(BM_Base64EncodeFilterByteByByte)->Unit(benchmark::kMillisecond);

// The decoder reads the whole output into preallocated room of the data's size.
void BM_Base64DecodeFilter(benchmark::State& state)
{
    const std::string& data = BenchData();
    std::string out(data.size(), '\0');
    for (auto _ : state) {
        TextSource source(BenchText());
        Base64DecoderStream decoder(source);
        std::size_t got = 0;
        int64 n;
        while (got < out.size() && (n = decoder.Read(&out[got], static_cast<int64>(out.size() - got))) > 0) {
            got += static_cast<std::size_t>(n);
        }
        benchmark::DoNotOptimize(out.data());
    }
    CheckOutput(state, out, data);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
}
BENCHMARK(BM_Base64DecodeFilter)->Unit(benchmark::kMillisecond);

void BM_Base64DecodeFilterByteByByte(benchmark::State& state)
{
    const std::string& data = BenchData();
    std::string out(data.size(), '\0');
    for (auto _ : state) {
        TextSource source(BenchText());
        Base64DecoderStream decoder(source);
        BinaryInputStream& in = decoder;
        char* o = &out[0];
        for (int byte = in.Read(); byte >= 0; byte = in.Read()) {
            *o++ = static_cast<char>(byte);
        }
        benchmark::DoNotOptimize(out.data());
    }
    CheckOutput(state, out, data);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
}
BENCHMARK(BM_Base64DecodeFilterByteByByte)->Unit(benchmark::kMillisecond);

void BM_Base64EncodeTableLoop(benchmark::State& state)
{
    const std::string& data = BenchData();
    std::string out(BenchText().size(), '\0');
    for (auto _ : state) {
        EncodeTableLoop(data, out);
        benchmark::DoNotOptimize(out.data());
    }
    CheckOutput(state, out, BenchText());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
}
BENCHMARK(BM_Base64EncodeTableLoop)->Unit(benchmark::kMillisecond);

void BM_Base64DecodeTableLoop(benchmark::State& state)
{
    const std::string& data = BenchData();
    const std::string& text = BenchText();
    unsigned char table[256];
    std::memset(table, 0xFF, sizeof table);
    for (unsigned char i = 0; i < 64; ++i) {
        table[static_cast<unsigned char>(kALPHABET[i])] = i;
    }
    std::string out(data.size(), '\0');
    for (auto _ : state) {
        const auto* t = reinterpret_cast<const unsigned char*>(text.data());
        char* o = &out[0];
        for (std::size_t i = 0; i + 4 <= text.size(); i += 4, o += 3) {
            const unsigned v = table[t[i]] << 18 | table[t[i + 1]] << 12 | table[t[i + 2]] << 6 | table[t[i + 3]];
            o[0] = static_cast<char>(v >> 16);
            o[1] = static_cast<char>(v >> 8);
            o[2] = static_cast<char>(v);
        }
        benchmark::DoNotOptimize(out.data());
    }
    CheckOutput(state, out, data);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
}
BENCHMARK(BM_Base64DecodeTableLoop)->Unit(benchmark::kMillisecond);

#ifdef QORCORE_BENCH_OPENSSL
void BM_Base64EncodeEVP(benchmark::State& state)
{
    const std::string& data = BenchData();
    std::string out(BenchText().size() + 1, '\0'); // room for the terminating zero it writes
    for (auto _ : state) {
        benchmark::DoNotOptimize(EVP_EncodeBlock(reinterpret_cast<unsigned char*>(&out[0]),
                                                 reinterpret_cast<const unsigned char*>(data.data()),
                                                 static_cast<int>(data.size())));
    }
    out.pop_back();
    CheckOutput(state, out, BenchText());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
}
BENCHMARK(BM_Base64EncodeEVP)->Unit(benchmark::kMillisecond);

void BM_Base64DecodeEVP(benchmark::State& state)
{
    const std::string& data = BenchData();
    const std::string& text = BenchText();
    std::string out(data.size(), '\0');
    for (auto _ : state) {
        benchmark::DoNotOptimize(EVP_DecodeBlock(reinterpret_cast<unsigned char*>(&out[0]),
                                                 reinterpret_cast<const unsigned char*>(text.data()),
                                                 static_cast<int>(text.size())));
    }
    CheckOutput(state, out, data);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
}
BENCHMARK(BM_Base64DecodeEVP)->Unit(benchmark::kMillisecond);
#endif

// 256 MiB moved in 64-byte calls through a 64 KiB buffer, ours against stdio's.
constexpr std::size_t kFILE_BYTES = 256 << 20;
constexpr std::size_t kCALL = 64;
constexpr std::size_t kFILE_BUFFER = 64 << 10;

// A file of kFILE_BYTES in a folder of its own, removed at exit.
class BenchFile {
public:
    BenchFile() : m_folder(std::filesystem::temp_directory_path() / ("qorcore-bench-" + std::to_string(::getpid())))
    {
        std::filesystem::create_directories(m_folder);
        std::FILE* file = std::fopen(Read().c_str(), "wb");
        const std::string block = Data(1 << 20);
        for (std::size_t written = 0; written < kFILE_BYTES; written += block.size()) {
            std::fwrite(block.data(), 1, block.size(), file);
        }
        std::fclose(file);
    }
    ~BenchFile() { std::filesystem::remove_all(m_folder); }
    std::string Read() const { return (m_folder / "read.bin").string(); }
    std::string Written() const { return (m_folder / "written.bin").string(); }

private:
    std::filesystem::path m_folder;
};

const BenchFile& File()
{
    static const BenchFile file;
    return file;
}

void BM_BufferedFileRead(benchmark::State& state)
{
    char block[kCALL];
    for (auto _ : state) {
        BinaryFileStream file(File().Read(), BinaryFileStream::READ_MODE, BinaryFileStream::eOPEN_IF_EXISTS);
        BufferedBinaryInputStream buffered(file, kFILE_BUFFER);
        std::size_t total = 0;
        for (int64 n; (n = buffered.Read(block, kCALL)) > 0;) {
            total += static_cast<std::size_t>(n);
            benchmark::DoNotOptimize(block);
        }
        if (total != kFILE_BYTES) {
            state.SkipWithError("short read");
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFILE_BYTES));
}
BENCHMARK(BM_BufferedFileRead)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_StdioFileRead(benchmark::State& state)
{
    char block[kCALL];
    std::vector<char> buffer(kFILE_BUFFER);
    for (auto _ : state) {
        std::FILE* file = std::fopen(File().Read().c_str(), "rb");
        std::setvbuf(file, buffer.data(), _IOFBF, buffer.size());
        std::size_t total = 0;
        for (std::size_t n; (n = std::fread(block, 1, kCALL, file)) > 0;) {
            total += n;
            benchmark::DoNotOptimize(block);
        }
        std::fclose(file);
        if (total != kFILE_BYTES) {
            state.SkipWithError("short read");
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFILE_BYTES));
}
BENCHMARK(BM_StdioFileRead)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BufferedFileWrite(benchmark::State& state)
{
    const std::string block = Data(kCALL);
    for (auto _ : state) {
        BinaryFileStream file(File().Written(), BinaryFileStream::WRITE_MODE, BinaryFileStream::eCREATE_ALWAYS);
        BufferedBinaryOutputStream buffered(file, kFILE_BUFFER);
        for (std::size_t written = 0; written < kFILE_BYTES; written += kCALL) {
            buffered.Write(block.data(), kCALL);
        }
        buffered.Flush();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFILE_BYTES));
}
BENCHMARK(BM_BufferedFileWrite)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_StdioFileWrite(benchmark::State& state)
{
    const std::string block = Data(kCALL);
    std::vector<char> buffer(kFILE_BUFFER);
    for (auto _ : state) {
        std::FILE* file = std::fopen(File().Written().c_str(), "wb");
        std::setvbuf(file, buffer.data(), _IOFBF, buffer.size());
        for (std::size_t written = 0; written < kFILE_BYTES; written += kCALL) {
            std::fwrite(block.data(), 1, kCALL, file);
        }
        std::fclose(file);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFILE_BYTES));
}
BENCHMARK(BM_StdioFileWrite)->Unit(benchmark::kMillisecond)->UseRealTime();

// One mixed record of twelve values per iteration.
void WriteRecord(DataOutputStream& out, int i)
{
    out << 'r' << true << short(-i) << static_cast<unsigned short>(i) << i << static_cast<unsigned int>(i) << long(i)
        << 1.5f * i << 2.5 * i << int64(i) * 3 << uint64(i) << std::string("record");
}

constexpr std::size_t kRECORD_BUFFER = 4 << 10;

// The record through a data stream over a 4 KiB buffered filter.
void BM_DataStreamWriteRecords(benchmark::State& state)
{
    NullSink sink;
    BufferedBinaryOutputStream buffered(sink, kRECORD_BUFFER);
    DataOutputStream out(buffered);
    int i = 0;
    for (auto _ : state) {
        WriteRecord(out, ++i);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_DataStreamWriteRecords);

// The same record over a minimal 4 KiB buffering filter that takes a std::mutex per call: what the
// library's filter's lock per value is measured against.
class StdMutexBufferedSink : public BinaryOutputStream {
public:
    using BinaryOutputStream::Write;
    void Write(const void* buffer, uint64 count) override
    {
        const std::lock_guard<std::mutex> guard(m_mutex);
        Put(buffer, count);
    }
    void Write(unsigned char byte) override
    {
        const std::lock_guard<std::mutex> guard(m_mutex);
        Put(&byte, 1);
    }
    void Flush() override {}

private:
    void Put(const void* bytes, uint64 count)
    {
        if (count > sizeof m_bytes - m_used) {
            benchmark::DoNotOptimize(m_bytes);
            m_used = 0;
        }
        std::memcpy(m_bytes + m_used, bytes, count);
        m_used += count;
    }
    std::mutex m_mutex;
    unsigned char m_bytes[kRECORD_BUFFER];
    std::size_t m_used = 0;
};

void BM_DataStreamWriteRecordsStdMutexFilter(benchmark::State& state)
{
    StdMutexBufferedSink buffered;
    DataOutputStream out(buffered);
    int i = 0;
    for (auto _ : state) {
        WriteRecord(out, ++i);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_DataStreamWriteRecordsStdMutexFilter);

// The peer: the same values' bytes copied one by one into a 4 KiB vector that is handed on when full.
class VectorRecord {
public:
    VectorRecord() : m_bytes(kRECORD_BUFFER) {}
    template <class T> VectorRecord& operator<<(const T& value)
    {
        Put(&value, sizeof value);
        return *this;
    }
    VectorRecord& operator<<(const std::string& value)
    {
        const auto size = static_cast<std::uint32_t>(value.size());
        Put(&size, sizeof size);
        Put(value.data(), value.size());
        return *this;
    }

private:
    void Put(const void* bytes, std::size_t count)
    {
        if (count > m_bytes.size() - m_used) {
            benchmark::DoNotOptimize(m_bytes.data());
            m_used = 0;
        }
        std::memcpy(m_bytes.data() + m_used, bytes, count);
        m_used += count;
    }
    std::vector<unsigned char> m_bytes;
    std::size_t m_used = 0;
};

void BM_VectorWriteRecords(benchmark::State& state)
{
    VectorRecord out;
    int i = 0;
    for (auto _ : state) {
        ++i;
        out << 'r' << true << short(-i) << static_cast<unsigned short>(i) << i << static_cast<unsigned int>(i)
            << static_cast<std::int32_t>(i) << 1.5f * i << 2.5 * i << int64(i) * 3 << uint64(i) << std::string("record");
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_VectorWriteRecords);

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
BENCHMARK(BM_DataStreamReadRecords);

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
            got += static_cast<std::size_t>(pipe.Read(in.data(), static_cast<int64>(in.size())));
        }
        writer.join();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kPIPE_BYTES));
}
BENCHMARK(BM_BinaryPipeThroughput)->Args({128, 2048})->Args({2048, 2048})->Args({65536, 65536})->UseRealTime();

void BM_PosixPipeThroughput(benchmark::State& state)
{
    const auto block = static_cast<std::size_t>(state.range(0));
    std::vector<char> buffer(block, 'p');
    for (auto _ : state) {
        int ends[2];
        if (::pipe(ends) != 0) {
            state.SkipWithError("pipe(2) failed");
            return;
        }
        std::thread writer([&] {
            for (std::size_t sent = 0; sent < kPIPE_BYTES;) {
                const ssize_t n = ::write(ends[1], buffer.data(), block);
                sent += n > 0 ? static_cast<std::size_t>(n) : 0;
            }
        });
        std::vector<char> in(block);
        for (std::size_t got = 0; got < kPIPE_BYTES;) {
            const ssize_t n = ::read(ends[0], in.data(), in.size());
            got += n > 0 ? static_cast<std::size_t>(n) : 0;
        }
        writer.join();
        ::close(ends[0]);
        ::close(ends[1]);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kPIPE_BYTES));
}
BENCHMARK(BM_PosixPipeThroughput)->Arg(128)->Arg(2048)->Arg(65536)->UseRealTime();

} // namespace
