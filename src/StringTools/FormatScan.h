// FormatScan.h - one pass over a printf format that tells which path may format it, and the
// formatter of the simplest formats.
#pragma once

#include "Infrastructure/QorCore/Export.h"

#include <cstdarg>
#include <cstddef>

namespace Qor {
namespace Core {

// Characters that may follow "%" and open a conversion that is handed to vsnprintf.
constexpr const char* CONVERSION_STARTS = "cCdiouxXeEfFgGaAnpPsS.+-*#'hlLqjzt0123456789";
// glibc's flags, its "I" (locale digits) among them.
constexpr const char* FLAGS = "-+ #0'I";

enum class FormatShape {
    // Literal text, "%%" and the bare conversions "%s", "%d", "%i" and "%u" only.
    eSIMPLE,
    // Every "%" is "%%" or a sequential conversion of flags, digits for width and precision, a
    // length modifier and a conversion character that reads an argument: no escaping needed.
    ePLAIN,
    // Anything else: the format goes through the full escaping scan.
    eOTHER
};

// Exported for the library's tests.
QORCORE_API FormatShape ScanFormat(const char* format);

// Formats a simple format (ScanFormat gives eSIMPLE) with the bytes vsnprintf gives into buffer,
// which holds size bytes (at least 1): the first size - 1 characters of the text and a terminating
// zero. Returns the length of the whole text, or -1 when it exceeds INT_MAX, as vsnprintf does.
// Reads args.
QORCORE_API int FormatSimple(char* buffer, std::size_t size, const char* format, va_list args);

} // namespace Core
} // namespace Qor
