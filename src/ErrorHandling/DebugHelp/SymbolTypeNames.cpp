// SymbolTypeNames.cpp - the string, string-stream and skipped type names.
#include "ErrorHandling/DebugHelp/SymbolTypeNames.h"

#include "Platform/LoadOrder.h"

#include <algorithm>
#include <cctype>
#include <initializer_list>
#include <unordered_set>

namespace MSWindows {

namespace {

// Recognises the type names that get special treatment when symbol values are shown: strings,
// string streams and types to leave out. The reference names are normalised once during static
// initialisation, and each query normalises its argument the same way before comparing, so spacing
// and the inline namespace make no difference.
typedef std::unordered_set<std::string> NameSet;

// The names below are made before the shared instance and released after it.

NameSet Normalised(std::initializer_list<const char*> names)
{
    NameSet set;
    for (const char* name : names) {
        set.insert(NormalisedTypeName(name));
    }
    return set;
}

const std::string g_narrowString QOR_INIT(KEYS) =
    NormalisedTypeName("std::basic_string<char,std::char_traits<char>,std::allocator<char> >");
const std::string g_wideString QOR_INIT(KEYS) =
    NormalisedTypeName("std::basic_string<wchar_t,std::char_traits<wchar_t>,std::allocator<wchar_t> >");
const NameSet g_stringStreams QOR_INIT(KEYS) = Normalised(
    {"std::basic_stringstream<char,std::char_traits<char>,std::allocator<char> >",
     "std::basic_ostringstream<char,std::char_traits<char>,std::allocator<char> >",
     "std::basic_istringstream<char,std::char_traits<char>,std::allocator<char> >",
     "std::basic_stringstream<wchar_t,std::char_traits<wchar_t>,std::allocator<wchar_t> >",
     "std::basic_ostringstream<wchar_t,std::char_traits<wchar_t>,std::allocator<wchar_t> >",
     "std::basic_istringstream<wchar_t,std::char_traits<wchar_t>,std::allocator<wchar_t> >"});
// The pointer entry is stored as "Qor::Core::Error*", its blank removed like those of the names
// looked up.
const NameSet g_skippedTypes QOR_INIT(KEYS) =
    Normalised({"Qor::Core::CodeContext", "Qor::Core::Error", "Qor::Core::Error *"});

} // namespace

// The result serves comparison only, not display: "unsigned char" becomes "unsignedchar". It uses
// no other global, so the tables above can be built with it during static initialisation.
std::string NormalisedTypeName(const std::string& name)
{
    static const char kInline[] = "__cxx11::";
    constexpr std::size_t kInlineLength = sizeof kInline - 1;
    std::string result;
    result.reserve(name.size());
    for (std::size_t i = 0; i < name.size();) {
        // Near the end compare looks only at the characters left, so it stays within the name. In
        // "std::__cxx11::string" the match at 5 moves i to 14, leaving "std::string".
        if (name.compare(i, kInlineLength, kInline) == 0) {
            i += kInlineLength;
        } else {
            // isspace is undefined for negative values, hence the cast for characters above 127.
            if (!std::isspace(static_cast<unsigned char>(name[i]))) {
                result += name[i];
            }
            ++i;
        }
    }
    return result;
}

StringKind StringKindOf(const std::string& typeName)
{
    const std::string name = NormalisedTypeName(typeName);
    return name == g_narrowString ? StringKind::Narrow : name == g_wideString ? StringKind::Wide : StringKind::None;
}

bool IsStringStream(const std::string& typeName) { return g_stringStreams.count(NormalisedTypeName(typeName)) != 0; }

// The prefix is tested on the name as given, so one that starts with a qualifier, such as "const
// Qor::Core::Error", is not skipped.
bool IsSkippedType(const std::string& typeName)
{
    // Every variable is asked: names outside the library's namespace are passed at once.
    return typeName.compare(0, 5, "Qor::") == 0 && g_skippedTypes.count(NormalisedTypeName(typeName)) != 0;
}

} // namespace MSWindows
