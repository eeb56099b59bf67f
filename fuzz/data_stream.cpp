// data_stream.cpp - DataInputStream on any bytes: each value is read whole or the read raises
// XIOEndOfStream, and every value read (bool aside) writes back as the bytes it was read from.
#include "FuzzSupport.h"

#include "Infrastructure/QorCore/BinaryStreamAdapter.h"
#include "Infrastructure/QorCore/DataStream.h"
#include "Infrastructure/QorCore/IOErrors.h"

#include <sstream>
#include <string>

namespace {

using namespace Qor::Core;

// Reads one value of the kind `tag` chooses and writes it to `out`.
void CopyValue(unsigned char tag, DataInputStream& in, DataOutputStream& out)
{
    switch (tag % 10) {
    case 0: { char v; in >> v; out << v; break; }
    case 1: { short v; in >> v; out << v; break; }
    case 2: { int v; in >> v; out << v; break; }
    case 3: { long v; in >> v; out << v; break; }
    case 4: { unsigned long v; in >> v; out << v; break; }
    case 5: { float v; in >> v; out << v; break; }
    case 6: { double v; in >> v; out << v; break; }
    case 7: { int64 v; in >> v; out << v; break; }
    case 8: { std::string v; in >> v; out << v; break; }
    default: { std::wstring v; in >> v; out << v; break; }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The first byte of each record chooses the kind of value that follows it.
    const std::string input = QorFuzz::Text(data, size);
    IteratorBinaryInputAdapter<std::string::const_iterator> source(input.begin(), input.end());
    DataInputStream in(source);
    std::stringstream copy;
    BinaryOutputAdapterImpl<std::stringstream, 1> sink(copy);
    DataOutputStream out(sink);
    std::size_t consumed = 0;
    while (consumed < input.size()) {
        const unsigned char tag = static_cast<unsigned char>(input[consumed]);
        out << tag;
        try {
            in.BinaryInputStream::Skip(1);
            CopyValue(tag, in, out);
        } catch (const XIOEndOfStream&) {
            QorFuzz::Require(source.AvailableBytes() == 0, "the end of the stream is raised only at its end");
            return 0;
        }
        consumed = input.size() - static_cast<std::size_t>(source.AvailableBytes());
        QorFuzz::Require(copy.str() == input.substr(0, consumed), "a value writes back as the bytes it was read from");
    }
    return 0;
}
