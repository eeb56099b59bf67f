// StringTools.cpp - the string tools, written once as templates over char and wchar_t.
#include "Infrastructure/QorCore/StringTools.h"

#include <algorithm>

namespace Qor {
namespace Core {
namespace StringTools {

namespace {

using Detail::IsSpace;

// Splits, joins, trims, wraps, case-maps and escapes text. The public overloads forward to the
// templates in the unnamed namespace, which keep no state between calls. Escaping exists for
// narrow strings alone: Array2Str escapes each item before joining, and Str2Array cuts at the
// separators that are not escaped and unescapes each piece, so both need the same separator.
char ToLowerChar(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }
// The cast to unsigned char is needed because std::toupper is undefined for negative values other
// than EOF, which bytes above 127 are where char is signed.
char ToUpperChar(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }
wchar_t ToLowerChar(wchar_t c) { return static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c))); }
wchar_t ToUpperChar(wchar_t c) { return static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c))); }

// Empty pieces are kept: "a,,b" split at "," gives "a", "" and "b" and returns 3. Neither text nor
// delimiter may be an element of pieces, which is cleared before they are read.
template <class Str> int SplitT(const Str& text, const Str& delimiter, std::vector<Str>& pieces)
{
    pieces.clear();
    // find matches an empty delimiter at start without moving on, so the loop below would not end.
    if (delimiter.empty()) {
        pieces.push_back(text);
        return 1;
    }
    typename Str::size_type start = 0;
    for (auto found = text.find(delimiter); found != Str::npos; found = text.find(delimiter, start)) {
        pieces.push_back(text.substr(start, found - start));
        start = found + delimiter.size();
    }
    pieces.push_back(text.substr(start));
    return static_cast<int>(pieces.size());
}

template <class Str> Str JoinT(const std::vector<Str>& pieces, const Str& separator)
{
    Str joined;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (i != 0) {
            joined += separator;
        }
        joined += pieces[i];
    }
    return joined;
}

template <class Str> Str TrimStartT(const Str& text)
{
    auto first = std::find_if(text.begin(), text.end(), [](auto c) { return !IsSpace(c); });
    return Str(first, text.end());
}

template <class Str> Str TrimEndT(const Str& text)
{
    // base() of the reverse iterator points just behind the last character that stays; for
    // whitespace alone it is begin(), giving an empty result.
    auto last = std::find_if(text.rbegin(), text.rend(), [](auto c) { return !IsSpace(c); });
    return Str(text.begin(), last.base());
}

template <class Str> Str TrimWST(const Str& text) { return TrimStartT(TrimEndT(text)); }

// Where the line that starts at pos and may reach limit is cut: the last whitespace from limit
// down to pos + 1, else the first whitespace at or after limit, else the end.
template <class Str> std::size_t FindCut(const Str& text, std::size_t pos, std::size_t limit)
{
    // Needs limit below text.size(), which LineBreaksT ensures. text[limit] is tested too, so a
    // line that fills the width exactly is cut at the space behind it.
    for (std::size_t i = limit; i > pos; --i) {
        if (IsSpace(text[i])) {
            return i;
        }
    }
    auto after = std::find_if(text.begin() + limit, text.end(), [](auto c) { return IsSpace(c); });
    return static_cast<std::size_t>(after - text.begin());
}

// A word longer than width stays whole. With "one two three" and width 5 the cuts fall on the
// spaces at 3 and 7, giving "one", "two" and "three" with breakChar between them.
template <class Str>
Str LineBreaksT(const Str& text, uint64 width, typename Str::value_type breakChar)
{
    const std::size_t n = text.size();
    std::size_t pos = 0;
    Str wrapped;
    // Comparing with n - pos avoids a sum that could overflow for a huge width. Each round moves
    // pos forward, as next lies behind the whitespace at the cut or at the end.
    while (pos < n && width < n - pos) {
        const std::size_t cut = FindCut(text, pos, pos + static_cast<std::size_t>(width));
        auto nextWord = std::find_if(text.begin() + cut, text.end(), [](auto c) { return !IsSpace(c); });
        const std::size_t next = static_cast<std::size_t>(nextWord - text.begin());
        wrapped += TrimWST(text.substr(pos, next - pos));
        // Whitespace that ends the text is dropped without a break, so no empty last line follows.
        if (next != n) {
            wrapped += breakChar;
        }
        pos = next;
    }
    wrapped += TrimWST(text.substr(pos));
    return wrapped;
}

template <class Str, class Convert> Str MapChars(const Str& text, Convert convert)
{
    Str mapped(text);
    std::transform(mapped.begin(), mapped.end(), mapped.begin(), convert);
    return mapped;
}

template <class Str> Str DownCaseT(const Str& text)
{
    return MapChars(text, [](typename Str::value_type c) { return ToLowerChar(c); });
}

template <class Str> Str UpCaseT(const Str& text)
{
    return MapChars(text, [](typename Str::value_type c) { return ToUpperChar(c); });
}

// Letter case does not matter but whitespace does: "TRUE" is true, while " true", "yes" and an
// empty text are false.
template <class Str> bool ToBoolT(const Str& text, const Str& one, const Str& t, const Str& trueWord)
{
    const Str lower = DownCaseT(text);
    return lower == one || lower == t || lower == trueWord;
}

// The number of backslashes immediately before position end, not looking before start.
std::size_t BackslashesBefore(const std::string& text, std::size_t start, std::size_t end)
{
    std::size_t count = 0;
    while (end - count > start && text[end - count - 1] == '\\') {
        ++count;
    }
    return count;
}

std::string UnEscaped(std::string item)
{
    UnEscape(item, 0);
    return item;
}

} // namespace

int Split(const std::string& text, const std::string& delimiter, std::vector<std::string>& pieces)
{
    return SplitT(text, delimiter, pieces);
}

int Split(const TUnicodeStr& text, const TUnicodeStr& delimiter, std::vector<TUnicodeStr>& pieces)
{
    return SplitT(text, delimiter, pieces);
}

std::string Join(const std::vector<std::string>& pieces, const std::string& separator) { return JoinT(pieces, separator); }
TUnicodeStr Join(const std::vector<TUnicodeStr>& pieces, const TUnicodeStr& separator) { return JoinT(pieces, separator); }

std::string TrimStart(const std::string& text) { return TrimStartT(text); }
std::string TrimEnd(const std::string& text) { return TrimEndT(text); }
std::string TrimWS(const std::string& text) { return TrimWST(text); }
TUnicodeStr TrimStart(const TUnicodeStr& text) { return TrimStartT(text); }
TUnicodeStr TrimEnd(const TUnicodeStr& text) { return TrimEndT(text); }
TUnicodeStr TrimWS(const TUnicodeStr& text) { return TrimWST(text); }

std::string LineBreaks(const std::string& text, uint64 width, char breakChar) { return LineBreaksT(text, width, breakChar); }
TUnicodeStr LineBreaks(const TUnicodeStr& text, uint64 width, wchar_t breakChar) { return LineBreaksT(text, width, breakChar); }

std::string DownCase(const std::string& text) { return DownCaseT(text); }
std::string UpCase(const std::string& text) { return UpCaseT(text); }
TUnicodeStr DownCase(const TUnicodeStr& text) { return DownCaseT(text); }
TUnicodeStr UpCase(const TUnicodeStr& text) { return UpCaseT(text); }

bool ToBool(const std::string& text) { return ToBoolT<std::string>(text, "1", "t", "true"); }
bool ToBool(const TUnicodeStr& text) { return ToBoolT<TUnicodeStr>(text, L"1", L"t", L"true"); }

void Escape(std::string& text, char separator)
{
    // A zero separator turns escaping off altogether, for backslashes too.
    if (separator == 0) {
        return;
    }
    std::string escaped;
    escaped.reserve(text.size());
    for (char c : text) {
        if (c == separator || c == '\\') {
            escaped += '\\';
        }
        escaped += c;
    }
    text.swap(escaped);
}

// Keeps the character behind an escaping backslash whatever it is, so the separator is not needed:
// "a\,b" becomes "a,b".
void UnEscape(std::string& text, char /*separator*/)
{
    std::string plain;
    plain.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\') {
            ++i;
            // A lone backslash at the end is dropped; reading on would append the string's
            // terminating zero.
            if (i == text.size()) {
                break;
            }
        }
        plain += text[i];
    }
    text.swap(plain);
}

void Array2Str(const std::vector<std::string>& items, char separator, std::string& out)
{
    std::vector<std::string> escaped(items);
    for (auto& item : escaped) {
        Escape(item, separator);
    }
    out = JoinT(escaped, std::string(1, separator));
}

void Str2Array(const std::string& text, char separator, std::vector<std::string>& items)
{
    items.clear();
    // An empty text means no items, so a list of one empty string, which Array2Str also writes as
    // an empty text, comes back empty.
    if (text.empty()) {
        return;
    }
    std::size_t start = 0;
    for (auto found = text.find(separator); found != std::string::npos; found = text.find(separator, found + 1)) {
        // After an even count of backslashes the separator is real; after an odd one the last
        // backslash escapes it. In "a\,b,c" the comma at 2 has one before it and is passed over,
        // the comma at 4 has none, so the items are "a,b" and "c".
        if (BackslashesBefore(text, start, found) % 2 == 0) {
            items.push_back(UnEscaped(text.substr(start, found - start)));
            start = found + 1;
        }
    }
    items.push_back(UnEscaped(text.substr(start)));
}

} // namespace StringTools
} // namespace Core
} // namespace Qor
