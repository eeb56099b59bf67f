// format_string.cpp - EscapeStrayPercents and FormatString on any format text.
// FormatString gets more zero arguments than the longest input has conversions: a zero reads as
// 0, 0.0, "(null)" or "(nil)" for every conversion, so only a "%n" reaching the C library (which
// must never happen) or a fault of the escaping can crash.
#include "FuzzSupport.h"

#include "Infrastructure/QorCore/FormatString.h"

#include <cstdarg>

namespace {

constexpr std::size_t kMAX_FORMAT = 256;

std::string& Format(std::string& output, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    Qor::Core::FormatStringVarArgs(output, format, args);
    va_end(args);
    return output;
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
    std::string output;
    Format(output, text.c_str(), QOR_FUZZ_ZEROS);
    Format(output, escaped.c_str(), QOR_FUZZ_ZEROS);
    return 0;
}
