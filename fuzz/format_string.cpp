// format_string.cpp - EscapeStrayPercents and FormatString on any format text.
// The arguments the C library takes from the escaped format must be the first of those it takes
// from the caller's format, of the same types, and none a "%n" target: then no conversion reads an
// argument of another type. FormatString then gets more zero arguments than the longest input has
// conversions: a zero reads as 0, 0.0, "(null)" or "(nil)", so only a fault can crash it. Formats
// that ask for more arguments than that (positions up to 4096) or for huge widths (gigabytes of
// padding) are the caller's to avoid, and are only escaped; so are formats with positions, which
// may give one argument two types ("%1$d %1$s").
#include "FuzzSupport.h"

#include "Infrastructure/QorCore/FormatString.h"

#include <printf.h>

#include <algorithm>
#include <cstdarg>
#include <vector>

namespace {

constexpr std::size_t kMAX_FORMAT = 256;
constexpr std::size_t kZERO_ARGUMENTS = 384;

std::string& Format(std::string& output, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    Qor::Core::FormatStringVarArgs(output, format, args);
    va_end(args);
    return output;
}

// The types of the arguments glibc takes for the format, in order.
std::vector<int> ArgumentTypes(const char* format)
{
    // Positions can ask for billions of arguments: the first 8192 are enough to compare.
    std::vector<int> types(std::min<std::size_t>(parse_printf_format(format, 0, nullptr), 8192));
    parse_printf_format(format, types.size(), types.data());
    return types;
}

bool TakesTheCallersArguments(const std::string& format, const std::string& escaped)
{
    const std::vector<int> original = ArgumentTypes(format.c_str());
    const std::vector<int> kept = ArgumentTypes(escaped.c_str());
    return kept.size() <= original.size() && std::equal(kept.begin(), kept.end(), original.begin());
}

bool WritesMemory(const std::string& escaped)
{
    const std::vector<int> kept = ArgumentTypes(escaped.c_str());
    return std::any_of(kept.begin(), kept.end(), [](int type) { return (type & PA_FLAG_PTR) != 0; });
}

// Whether a number of more than five digits stands in the format (a width or precision of 100000
// and more makes the C library produce that many characters).
bool HasHugeField(const std::string& format)
{
    std::size_t run = 0;
    for (const char c : format) {
        run = (c >= '0' && c <= '9') ? run + 1 : 0;
        if (run > 5) {
            return true;
        }
    }
    return false;
}

#define QOR_FUZZ_Z8 0L, 0L, 0L, 0L, 0L, 0L, 0L, 0L
#define QOR_FUZZ_Z64 QOR_FUZZ_Z8, QOR_FUZZ_Z8, QOR_FUZZ_Z8, QOR_FUZZ_Z8, QOR_FUZZ_Z8, QOR_FUZZ_Z8, QOR_FUZZ_Z8, QOR_FUZZ_Z8
#define QOR_FUZZ_ZEROS QOR_FUZZ_Z64, QOR_FUZZ_Z64, QOR_FUZZ_Z64, QOR_FUZZ_Z64, QOR_FUZZ_Z64, QOR_FUZZ_Z64

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > kMAX_FORMAT) {
        return 0;
    }
    const std::string text = QorFuzz::Text(data, size);
    std::string escaped;
    const bool inserted = Qor::Core::EscapeStrayPercents(text.c_str(), escaped);
    QorFuzz::Require(inserted == (escaped != text.c_str()), "EscapeStrayPercents tells whether it inserted");
    QorFuzz::Require(!WritesMemory(escaped), "no %n reaches the C library");
    QorFuzz::Require(TakesTheCallersArguments(text.c_str(), escaped), "the kept conversions read the caller's arguments");
    if (ArgumentTypes(escaped.c_str()).size() > kZERO_ARGUMENTS || HasHugeField(escaped) ||
        escaped.find('$') != std::string::npos) {
        return 0;
    }
    std::string output;
    Format(output, text.c_str(), QOR_FUZZ_ZEROS);
    Format(output, escaped.c_str(), QOR_FUZZ_ZEROS);
    return 0;
}
