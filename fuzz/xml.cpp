// xml.cpp - XMLEscape and the transcoding filter on any bytes: the result is well-formed character
// data, and the filter reads exactly what XMLEscape returns; a comment or CDATA section of any
// characters XML allows there is written so that the parser reads it back.
#include "FuzzSupport.h"

#include "Infrastructure/QorCore/XMLFormatter.h"
#include "Infrastructure/QorCore/XMLTranscodeFilter.h"
#include "Infrastructure/QorCore/XMLWriter.h"
#include "XML/XMLCharClasses.h"
#include "XML/XMLParser.h"

#include <boost/iostreams/device/array.hpp>
#include <boost/iostreams/filtering_stream.hpp>

#include <algorithm>
#include <iterator>
#include <memory>
#include <sstream>

namespace {

// Keeps the comments and the joined CDATA text of a document.
class ItemHandler : public Qor::Core::XMLParseHandler<Qor::Core::XMLStringPolicy<std::string>> {
public:
    std::size_t comments = 0;
    // Joined over calls, because text holding "]]>" cannot fit in one CDATA section and has to be
    // read back from several.
    std::string cdata;

    boost::shared_ptr<Qor::Core::Lock> AcquireParseLock() override { return Qor::Core::XMLParseLock(); }
    void OnCData(const std::string& text) override { cdata += text; }
    void OnStartDocument(const std::string&, const std::string&, bool) {}
    void OnStartElement(const std::string&) {}
    void OnAttribute(const std::string&, const Qor::Core::XMLAttributeValue<std::string>&) {}
    void OnEndEmptyElement(const std::string&) {}
    void OnEndElement(const std::string&) {}
    void OnText(const std::string&, const Qor::Core::XMLReferenceRanges&) {}
    void OnComment(const std::string&) { ++comments; }
    void OnProcessingInstruction(const std::string&, const std::string&) {}
    void OnDocumentType(bool) {}
};

// What the parser reads from the root element "r" holding what `write` writes with `formatter`;
// empty when it reads no document.
template <class Write>
std::unique_ptr<ItemHandler> ReadBack(const boost::shared_ptr<Qor::Core::XMLFormatter>& formatter, Write write)
{
    // The callback runs between the start and end tags, so its output is always inside a root
    // element, as a document needs for CDATA.
    Qor::Core::XMLWriter writer(formatter);
    std::ostringstream out;
    out << writer.StartTag("r", Qor::Core::XMLWriter::sEMPTY_MAP);
    write(writer, out);
    out << writer.EndTag();
    std::unique_ptr<Qor::Core::XMLParser<ItemHandler>> parser(new Qor::Core::XMLParser<ItemHandler>());
    if (!parser->Parse(out.str())) {
        return nullptr;
    }
    // The parser is itself the handler, so returning it hands over what was gathered during the
    // parse.
    return parser;
}

void CheckCommentAndCDATA(const std::string& text)
{
    // A character that XML forbids cannot be escaped inside a comment or CDATA section, so such
    // text is skipped. Empty text passes, since all_of is true for an empty range.
    const bool allowed = std::all_of(text.begin(), text.end(), [](char c) {
        return Qor::Core::kXMLCharTable.Is(c, Qor::Core::kXMLChar);
    });
    if (!allowed) {
        return;
    }
    for (const auto& formatter : {Qor::Core::XMLFormatter::CreateCompact(), Qor::Core::XMLFormatter::CreatePrettyPrint()}) {
        const auto comment = ReadBack(formatter, [&](Qor::Core::XMLWriter& w, std::ostream& out) { out << w.Comment(text, false); });
        // Only the count is checked. XML forbids "--" inside a comment, so text such as "a--b"
        // cannot be written unchanged.
        QorFuzz::Require(comment && comment->comments == 1, "a written comment is read back");
        const auto cdata = ReadBack(formatter, [&](Qor::Core::XMLWriter& w, std::ostream& out) { out << w.CDATASection(text, true); });
        // Must hold for the pretty formatter too: any line break or indentation it put inside the
        // section would count as text.
        QorFuzz::Require(cdata && cdata->cdata == text, "a written CDATA section is read back as its text");
    }
    const auto stream = ReadBack(Qor::Core::XMLFormatter::CreateCompact(), [&](Qor::Core::XMLWriter& w, std::ostream& out) {
        // Made inside the callback, next to its single use, because reading the stream uses it up.
        std::istringstream in(text);
        out << w.CDATASection(in, false);
    });
    QorFuzz::Require(stream && stream->cdata == text, "a CDATA section written from a stream is read back as its text");
}

// Stricter than XML's own rule for character data, which lets quotes and most ">" stand unescaped;
// here each must appear as an entity.
bool IsCharacterData(const std::string& text)
{
    static const char* const kENTITIES[] = {"&lt;", "&gt;", "&amp;", "&apos;", "&quot;"};
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Without the cast, bytes from 0x80 up would be negative where char is signed and be
        // refused as control characters: 0xC3 would be -61, below 0x20.
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '<' || c == '>' || c == '"' || c == '\'' || (c < 0x20 && c != '\t' && c != '\n' && c != '\r')) {
            return false;
        }
        if (c == '&') {
            bool known = false;
            for (const char* entity : kENTITIES) {
                // compare() stops at the end of the text, so a cut-off "&am" is unequal to "&amp;"
                // and nothing is read past the end.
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
    // The order matters: the source goes in last and completes the chain, so reads pull its bytes
    // through the filter. The source refers to `text` without copying it.
    in.push(Qor::Core::XMLTranscodeFilter<std::string>());
    in.push(boost::iostreams::array_source(text.data(), text.size()));
    // The stream buffer iterators keep whitespace that `>>` would skip. The extra parentheses stop
    // the line from being parsed as a function declaration.
    const std::string filtered((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    QorFuzz::Require(filtered == escaped, "the filter reads what XMLEscape returns");
    CheckCommentAndCDATA(text);
    return 0;
}
