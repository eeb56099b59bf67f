// string_tools.cpp - the string tools' splitting, escaping, trimming, wrapping and number conversions.
// The first byte picks the separator, the base and the width; the rest is the text.
#include "FuzzSupport.h"

#include "Infrastructure/QorCore/StringTools.h"

namespace {

namespace ST = Qor::Core::StringTools;

// The results are dropped: the conversions only have to return, and an exception from one would
// end the run. Only the byte and unsigned conversions take the base.
template <class Str> void Convert(const Str& text, int base)
{
    ST::ToByte(text, base);
    ST::ToShort(text);
    ST::ToUnsignedShort(text, base);
    ST::ToInt(text);
    ST::ToUnsignedInt(text, base);
    ST::ToLong(text);
    ST::ToUnsignedLong(text, base);
    ST::ToFloat(text);
    ST::ToDouble(text);
    ST::ToBool(text);
}

template <class Str> void Reshape(const Str& text, const Str& delimiter, std::uint64_t width)
{
    std::vector<Str> pieces;
    const int count = ST::Split(text, delimiter, pieces);
    QorFuzz::Require(count == static_cast<int>(pieces.size()), "Split returns the number of pieces");
    // An empty delimiter is excused from the round trip, but its piece count is still checked
    // above.
    QorFuzz::Require(delimiter.empty() || ST::Join(pieces, delimiter) == text, "Join undoes Split");
    ST::TrimWS(text);
    ST::LineBreaks(text, width);
    ST::DownCase(text);
    ST::UpCase(text);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) {
        return 0;
    }
    const char separator = static_cast<char>(data[0] % 4 == 0 ? 0 : ",;|"[data[0] % 4]);
    // Gives 0 or 2 to 37: byte 39 leaves remainder 1 and becomes 0, while byte 75 gives 37, one
    // more than the digits and letters can express.
    const int base = data[0] % 38 == 1 ? 0 : data[0] % 38;
    const std::uint64_t width = data[0] % 80;
    const std::string text = QorFuzz::Text(data + 1, size - 1);
    // Widens byte by byte without decoding UTF-8, so both texts have the same length.
    const Qor::Core::TUnicodeStr wide(text.begin(), text.end());

    Convert(text, base);
    Convert(wide, base);
    Reshape(text, std::string(1, separator ? separator : ','), width);
    // Takes the delimiter from the text's own start, so a non-empty one is sure to occur: byte 5
    // with "abab" gives "ab". Remainder 0 gives the empty delimiter.
    Reshape(text, text.substr(0, data[0] % 3), width);
    Reshape(wide, Qor::Core::TUnicodeStr(1, L','), width);

    std::string escaped = text;
    ST::Escape(escaped, separator);
    std::string unescaped = escaped;
    ST::UnEscape(unescaped, separator);
    QorFuzz::Require(separator == 0 || unescaped == text, "UnEscape undoes Escape");

    std::vector<std::string> items;
    ST::Str2Array(text, separator, items);
    std::string joined;
    ST::Array2Str(items, separator, joined);
    std::vector<std::string> again;
    ST::Str2Array(joined, separator, again);
    // The list read first is the reference, not `text`: it must survive being joined and split
    // again.
    QorFuzz::Require(separator == 0 || (items.size() == 1 && items[0].empty()) || again == items, "Str2Array undoes Array2Str");
    return 0;
}
