// xml.cpp - XMLEscape and the transcoding filter on any bytes: the result is well-formed character
// data, and the filter reads exactly what XMLEscape returns.
#include "FuzzSupport.h"

#include "Infrastructure/QorCore/XMLTranscodeFilter.h"
#include "Infrastructure/QorCore/XMLWriter.h"

#include <boost/iostreams/device/array.hpp>
#include <boost/iostreams/filtering_stream.hpp>

#include <iterator>

namespace {

bool IsCharacterData(const std::string& text)
{
    static const char* const kENTITIES[] = {"&lt;", "&gt;", "&amp;", "&apos;", "&quot;"};
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '<' || c == '>' || c == '"' || c == '\'' || (c < 0x20 && c != '\t' && c != '\n' && c != '\r')) {
            return false;
        }
        if (c == '&') {
            bool known = false;
            for (const char* entity : kENTITIES) {
                known = known || text.compare(i, std::char_traits<char>::length(entity), entity) == 0;
            }
            if (!known) {
                return false;
            }
        }
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text = QorFuzz::Text(data, size);
    const std::string escaped = Qor::Core::XMLEscape(text);
    QorFuzz::Require(IsCharacterData(escaped), "XMLEscape gives character data");

    boost::iostreams::filtering_istream in;
    in.push(Qor::Core::XMLTranscodeFilter<std::string>());
    in.push(boost::iostreams::array_source(text.data(), text.size()));
    const std::string filtered((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    QorFuzz::Require(filtered == escaped, "the filter reads what XMLEscape returns");
    return 0;
}
