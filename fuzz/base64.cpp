// base64.cpp - Base64DecoderStream on any text: block reads of any size decode the bytes of
// byte-by-byte reads, and encoding the decoded bytes (with or without line breaks) decodes to them.
#include "FuzzSupport.h"

#include "Infrastructure/QorCore/Base64Stream.h"
#include "Infrastructure/QorCore/BinaryStreamAdapter.h"

#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace Qor::Core;
typedef IteratorBinaryInputAdapter<std::string::const_iterator> TextSource;

// Every byte decoded from `text` in reads of `block` bytes (byte by byte for 1). A group without
// digits ends one read and decoding goes on after it, so enough reads are made to pass every
// character: each read gives a byte or passes at least four characters, until the end.
std::string Decode(const std::string& text, int64 block)
{
    TextSource source(text.begin(), text.end());
    Base64DecoderStream decoder(source);
    std::string bytes;
    std::vector<char> buffer(static_cast<std::size_t>(block));
    for (std::size_t reads = 0; reads < text.size() + 4; ++reads) {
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
