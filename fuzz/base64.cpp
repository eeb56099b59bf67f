// base64.cpp - Base64DecoderStream on any text: block reads of any size decode the bytes of
// byte-by-byte reads, also from a non-blocking source that now and then has no byte yet, and
// encoding the decoded bytes (with or without line breaks) decodes to them.
#include "FuzzSupport.h"

#include "Infrastructure/QorCore/Base64Stream.h"
#include "Infrastructure/QorCore/BinaryStreamAdapter.h"

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace Qor::Core;
typedef IteratorBinaryInputAdapter<std::string::const_iterator> TextSource;

// A non-blocking source over a text that has no byte yet (-2) once before every `spacing`-th
// character and before the end, in both read forms.
class StallingSource : public BinaryInputStream {
public:
    StallingSource(const std::string& text, std::size_t spacing) : m_text(text), m_spacing(spacing) {}

    int Read() override
    {
        unsigned char byte = 0;
        const int64 result = Read(&byte, 1);
        return result == 1 ? byte : static_cast<int>(result);
    }
    int64 Read(void* buffer, int64 count) override
    {
        if (count < 1) {
            return 0;
        }
        if ((m_next % m_spacing == 0 || m_next == m_text.size()) && m_stalledAt != m_next) {
            m_stalledAt = m_next;
            return -2;
        }
        if (m_next >= m_text.size()) {
            return -1;
        }
        const std::size_t stall = std::min(m_text.size(), (m_next / m_spacing + 1) * m_spacing);
        const std::size_t n = std::min(static_cast<std::size_t>(count), stall - m_next);
        m_text.copy(static_cast<char*>(buffer), n, m_next);
        m_next += n;
        return static_cast<int64>(n);
    }
    uint64 AvailableBytes() override { return m_text.size() - m_next; }
    std::size_t Stalls() const { return m_text.size() / m_spacing + 2; }

private:
    const std::string& m_text;
    const std::size_t m_spacing;
    std::size_t m_next = 0;
    std::size_t m_stalledAt = std::string::npos;
};

// Every byte decoded from a source of `length` characters in reads of `block` bytes (byte by byte
// for 1). A group without digits ends one read and decoding goes on after it, so enough reads are
// made to pass every character: each read gives a byte, passes at least four characters, or meets
// one of the source's `stalls`, until the end.
std::string Decode(BinaryInputStream& source, std::size_t length, std::size_t stalls, int64 block)
{
    Base64DecoderStream decoder(source);
    std::string bytes;
    std::vector<char> buffer(static_cast<std::size_t>(block));
    for (std::size_t reads = 0; reads < length + 4 + stalls; ++reads) {
        const int64 n = block == 1 ? decoder.Read() : decoder.Read(buffer.data(), block);
        if (n >= 0 && block == 1) {
            bytes.push_back(static_cast<char>(n));
        } else if (n >= 0) {
            bytes.append(buffer.data(), static_cast<std::size_t>(n));
        }
    }
    QorFuzz::Require(source.AvailableBytes() == 0, "the reads pass the whole text");
    return bytes;
}

std::string Decode(const std::string& text, int64 block)
{
    TextSource source(text.begin(), text.end());
    return Decode(source, text.size(), 0, block);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) {
        return 0;
    }
    const int64 block = 2 + data[0] % 64;
    const std::string text = QorFuzz::Text(data + 1, size - 1);
    const std::string bytes = Decode(text, 1);
    QorFuzz::Require(Decode(text, block) == bytes, "block reads decode the bytes of byte-by-byte reads");
    for (const int64 size : {int64(1), block}) {
        StallingSource stalling(text, 1 + (data[0] >> 2) % 7);
        QorFuzz::Require(Decode(stalling, text.size(), stalling.Stalls(), size) == bytes,
                         "a source without a byte yet changes no decoded byte");
    }

    std::stringstream encoded;
    {
        BinaryOutputAdapterImpl<std::stringstream, 1> sink(encoded);
        Base64EncoderStream encoder(sink, (data[0] & 0x80) != 0, data[0] & 0x7F, "\r\n");
        encoder.Write(bytes.data(), bytes.size());
        encoder.Flush();
    }
    QorFuzz::Require(Decode(encoded.str(), block) == bytes, "encoded bytes decode to themselves");
    return 0;
}
