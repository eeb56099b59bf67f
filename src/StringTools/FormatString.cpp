// FormatString.cpp - bounded printf-style formatting with Windows' fail-when-too-small results.
#include "Infrastructure/QorCore/Cancellation.h"
#include "Infrastructure/QorCore/FormatString.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

namespace Qor {
namespace Core {

namespace {

constexpr int FIRST_BUFFER_SIZE = 4096;
constexpr int BUFFER_SIZE_LIMIT = 32768; // never tried: the last size is 16384

// Characters that may follow "%" and open a conversion.
constexpr const char* CONVERSION_STARTS = "cCdiouxXeEfFgGaAnpPsS.+-*#'hlLqjzt0123456789";
// Flags, width, precision, argument position and length modifiers inside a conversion.
constexpr const char* CONVERSION_BODY = "0123456789.*$+-#' hlLqjzt";

// Whether the conversion whose first character after "%" is at start may go to vsnprintf: it
// opens with a recognised character and ends in a conversion character other than n. glibc fails
// the whole call on a conversion cut off by the end of the format, so that one is escaped too.
bool IsUsableConversion(const std::string& format, std::size_t start)
{
    if (start >= format.size() || std::strchr(CONVERSION_STARTS, format[start]) == nullptr) {
        return false;
    }
    const std::size_t end = format.find_first_not_of(CONVERSION_BODY, start);
    return end != std::string::npos && format[end] != 'n';
}

void ReportFormatException()
{
    std::fputs("Failed to format string due to exception!\n", stderr);
    std::fflush(stderr);
}

// One attempt with a buffer of size bytes: leaves in text what fits (the whole text, or its first
// size - 1 characters) and returns vsnprintf's result, the length the whole text needs or negative
// when the C library fails. An exception gives 0 and an empty text.
int FormatInto(std::string& text, int size, const char* format, va_list args)
{
    if (!format) {
        format = "";
    }
    try {
        std::string escaped;
        const char* used = EscapeStrayPercents(format, escaped) ? escaped.c_str() : format;
        char stackBuffer[FIRST_BUFFER_SIZE];
        std::unique_ptr<char[]> heapBuffer(size > FIRST_BUFFER_SIZE ? new char[size] : nullptr);
        char* buffer = heapBuffer ? heapBuffer.get() : stackBuffer;
        va_list copy;
        va_copy(copy, args);
        const int written = std::vsnprintf(buffer, static_cast<std::size_t>(size), used, copy);
        va_end(copy);
        if (written >= 0) {
            text.assign(buffer, static_cast<std::size_t>(std::min(written, size - 1)));
        }
        return written;
    } catch (...) {
        Platform::RethrowIfCancellation();
        ReportFormatException();
        text.clear();
        return 0;
    }
}

} // namespace

bool EscapeStrayPercents(const char* format, std::string& escaped)
{
    escaped = format ? format : "";
    bool changed = false;
    for (std::size_t i = 0; i < escaped.size(); ++i) {
        if (escaped[i] != '%') {
            continue;
        }
        if (i + 1 < escaped.size() && escaped[i + 1] == '%') {
            ++i;
        } else if (!IsUsableConversion(escaped, i + 1)) {
            escaped.insert(i, 1, '%');
            ++i;
            changed = true;
        }
    }
    return changed;
}

std::int32_t TryFormat(std::string& output, const char* format, va_list args, int bufferSize)
{
    if (bufferSize < 1) {
        return -1;
    }
    std::string text;
    const int written = FormatInto(text, bufferSize, format, args);
    if (written < 0 || written >= bufferSize) {
        return -1;
    }
    output.swap(text);
    return written;
}

std::string& FormatStringVarArgs(std::string& output, const char* format, va_list args)
{
    std::string text;
    int size = FIRST_BUFFER_SIZE;
    int written = FormatInto(text, size, format, args);
    // glibc reports the length the text needs, so sizes known to be too small are skipped (a
    // truncating vsnprintf is slow); the outcome is that of trying 8192 and 16384 in turn.
    while (written >= size && size * 2 < BUFFER_SIZE_LIMIT) {
        size *= 2;
        if (written < size || size * 2 >= BUFFER_SIZE_LIMIT) {
            written = FormatInto(text, size, format, args);
        }
    }
    if (written < 0) {
        return output; // the C library cannot format this text; a bigger buffer does not help
    }
    // Either the whole text, or the first 16383 characters of one that fits no buffer.
    output.swap(text);
    return output;
}

std::string& FormatString(std::string& output, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    FormatStringVarArgs(output, format, args);
    va_end(args);
    return output;
}

FormatOnce::FormatOnce(const char* format, va_list args)
    : m_formatted(false)
    , m_format(format ? format : "")
{
    va_copy(m_arguments, args);
}

FormatOnce::FormatOnce(const std::string& text)
    : m_text(text)
    , m_formatted(true)
    , m_format(nullptr)
{
}

FormatOnce::~FormatOnce()
{
    if (m_format) {
        va_end(m_arguments);
    }
}

const std::string& FormatOnce::GetText()
{
    if (!m_formatted) {
        FormatStringVarArgs(m_text, m_format, m_arguments);
        m_formatted = true;
    }
    return m_text;
}

} // namespace Core
} // namespace Qor
