// FormatString.cpp - bounded printf-style formatting with Windows' fail-when-too-small results.
#include "Infrastructure/QorCore/Cancellation.h"
#include "Infrastructure/QorCore/FormatString.h"
#include "StringTools/FormatScan.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

namespace Qor {
namespace Core {

namespace {

constexpr int FIRST_BUFFER_SIZE = 4096;
// The largest buffer: a text longer than 16383 characters is cut to its first 16383, as trying
// 4096, 8192 and 16384 bytes in turn would leave it.
constexpr int LARGEST_BUFFER_SIZE = 16384;

constexpr const char* DIGITS = "0123456789";
// Conversion characters that read an argument.
constexpr const char* ARGUMENT_CONVERSIONS = "diouxXbBeEfFgGaAcCsSpn";

// What glibc's printf reads as the conversion whose first character after "%" is at start.
struct Conversion {
    std::size_t end = std::string::npos; // behind the conversion character; npos when the format ends first
    char character = '\0';
    bool regular = true;        // a syntax that every glibc parser and version reads alike
    bool takesArgument = false; // a "*" field or a conversion character that reads an argument
    bool positional = false;    // names an argument by position ("m$" or "*m$")
    bool sequential = false;    // takes the next argument without a position
};

std::size_t SkipDigits(const std::string& format, std::size_t at)
{
    return std::min(format.find_first_not_of(DIGITS, at), format.size());
}

bool IsAt(const std::string& format, std::size_t at, char c)
{
    return at < format.size() && format[at] == c;
}

// The largest argument position handed to glibc (its NL_ARGMAX): its positional parser keeps a
// record per position up to the largest one on the stack, so a position such as 554555 overflows it.
constexpr unsigned long long MAX_POSITION = 4096;

// Whether the digits of "m$" are an argument position that glibc reads safely: 1 to MAX_POSITION.
bool IsPosition(const std::string& digits)
{
    const std::size_t first = digits.find_first_not_of('0');
    return first != std::string::npos && digits.size() - first <= 4 && std::stoull(digits.substr(first)) <= MAX_POSITION;
}

// A width or precision: digits, "*" or "*m$". Digits followed by "$" there are read differently by
// glibc's two parsers, and so is "*" followed by digits without "$": both count as irregular.
std::size_t SkipField(const std::string& format, std::size_t at, Conversion& conversion)
{
    if (!IsAt(format, at, '*')) {
        const std::size_t end = SkipDigits(format, at);
        conversion.regular = conversion.regular && (end == at || !IsAt(format, end, '$'));
        return end;
    }
    conversion.takesArgument = true;
    const std::size_t end = SkipDigits(format, at + 1);
    if (end == at + 1) {
        conversion.sequential = true;
        return end;
    }
    conversion.regular = conversion.regular && IsAt(format, end, '$') && IsPosition(format.substr(at + 1, end - at - 1));
    conversion.positional = true;
    return IsAt(format, end, '$') ? end + 1 : end;
}

// The length modifiers hh h ll l L q j z Z t. A "w" there is irregular: newer glibc reads wN and
// wfN as length modifiers, older glibc reads "w" as an unknown conversion.
std::size_t SkipLength(const std::string& format, std::size_t at, Conversion& conversion)
{
    if (at >= format.size()) {
        return at;
    }
    const char c = format[at];
    if (c == 'h' || c == 'l') {
        return IsAt(format, at + 1, c) ? at + 2 : at + 1;
    }
    conversion.regular = conversion.regular && c != 'w';
    return std::strchr("LqjzZt", c) != nullptr ? at + 1 : at;
}

// Position "m$", flags, width, precision, length modifier and conversion character.
Conversion ReadConversion(const std::string& format, std::size_t start)
{
    Conversion conversion;
    std::size_t at = SkipDigits(format, start);
    if (at > start && IsAt(format, at, '$')) {
        conversion.regular = IsPosition(format.substr(start, at - start));
        conversion.positional = true;
        ++at;
    } else {
        at = start;
    }
    const bool named = conversion.positional;
    at = std::min(format.find_first_not_of(FLAGS, at), format.size());
    at = SkipField(format, at, conversion);
    if (IsAt(format, at, '.')) {
        at = SkipField(format, at + 1, conversion);
    }
    at = SkipLength(format, at, conversion);
    if (at < format.size()) {
        conversion.character = format[at];
        conversion.end = at + 1;
        const bool reads = std::strchr(ARGUMENT_CONVERSIONS, format[at]) != nullptr;
        conversion.takesArgument = conversion.takesArgument || reads;
        conversion.sequential = conversion.sequential || (reads && !named);
    }
    return conversion;
}

// Whether the conversion may go to vsnprintf: it opens with a recognised character, is regular,
// complete (glibc fails the whole call on one cut off by the end of the format) and is not "%n",
// which would write memory.
bool IsUsable(const std::string& format, std::size_t start, const Conversion& conversion)
{
    return std::strchr(CONVERSION_STARTS, format[start]) != nullptr && conversion.regular &&
           conversion.end != std::string::npos && conversion.character != 'n';
}

// vsnprintf's result for the format, escaped where it needs it, into buffer; a simple format is
// written without the C library, with the same bytes. Copies args, so the caller's list stays usable.
int FormatWith(char* buffer, std::size_t size, const char* format, va_list args)
{
    const FormatShape shape = ScanFormat(format);
    std::string escaped;
    const char* used = shape == FormatShape::eOTHER && EscapeStrayPercents(format, escaped) ? escaped.c_str() : format;
    va_list copy;
    va_copy(copy, args);
    const int written = shape == FormatShape::eSIMPLE ? FormatSimple(buffer, size, used, copy)
                                                      : std::vsnprintf(buffer, size, used, copy);
    va_end(copy);
    return written;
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
        char stackBuffer[FIRST_BUFFER_SIZE];
        std::unique_ptr<char[]> heapBuffer(size > FIRST_BUFFER_SIZE ? new char[size] : nullptr);
        char* buffer = heapBuffer ? heapBuffer.get() : stackBuffer;
        const int written = FormatWith(buffer, static_cast<std::size_t>(size), format, args);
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

// The format with every "%" doubled, so that all of it prints literally.
std::string Literal(const std::string& text)
{
    std::string literal;
    literal.reserve(text.size() * 2);
    for (const char c : text) {
        literal += c;
        if (c == '%') {
            literal += '%';
        }
    }
    return literal;
}

// FormatStringVarArgs, called by FormatString without the exported function's indirection.
std::string& FormatOutput(std::string& output, const char* format, va_list args)
{
    if (!format) {
        format = "";
    }
    try {
        alignas(64) char buffer[LARGEST_BUFFER_SIZE];
        const int written = FormatWith(buffer, sizeof buffer, format, args);
        if (written >= 0) {
            // The whole text, or the first 16383 characters of one that fits no buffer; the C
            // library's failure leaves the output as it was.
            output.assign(buffer, static_cast<std::size_t>(std::min(written, LARGEST_BUFFER_SIZE - 1)));
        }
    } catch (...) {
        Platform::RethrowIfCancellation();
        ReportFormatException();
        output.clear();
    }
    return output;
}

} // namespace

bool EscapeStrayPercents(const char* format, std::string& escaped)
{
    const std::string text = format ? format : "";
    escaped.clear();
    bool literalRest = false; // set once a sequence that glibc would take an argument for is escaped
    bool positional = false;  // a kept conversion names its argument by position
    bool sequential = false;  // a kept conversion takes the next argument
    bool unusual = false;     // a kept conversion reads no argument ("%5y", "%2%")
    std::size_t at = 0;
    for (std::size_t percent = text.find('%'); percent != std::string::npos; percent = text.find('%', at)) {
        escaped.append(text, at, percent - at);
        at = percent + 1;
        if (!literalRest && at < text.size()) {
            if (text[at] == '%') {
                escaped += "%%";
                ++at;
                continue;
            }
            const Conversion conversion = ReadConversion(text, at);
            if (IsUsable(text, at, conversion)) {
                positional = positional || conversion.positional;
                sequential = sequential || conversion.sequential;
                unusual = unusual || std::strchr(ARGUMENT_CONVERSIONS, conversion.character) == nullptr;
                escaped.append(text, percent, conversion.end - percent);
                at = conversion.end;
                continue;
            }
            literalRest = conversion.takesArgument || !conversion.regular;
            if (conversion.character == '%') {
                // glibc reads "% 5%" as one conversion: its closing "%" prints literally too.
                escaped.append("%%").append(text, at, conversion.end - 1 - at);
                at = conversion.end;
            }
        }
        escaped += "%%";
    }
    escaped.append(text, at, std::string::npos);
    if ((literalRest && text.find('$') != std::string::npos) || (positional && (sequential || unusual))) {
        // With positions a kept conversion may read any argument, that of an escaped sequence too;
        // and glibc reads positions mixed with sequential arguments or with conversions that read
        // none its own way.
        escaped = Literal(text);
    }
    return escaped != text;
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
    return FormatOutput(output, format, args);
}

std::string& FormatString(std::string& output, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    FormatOutput(output, format, args);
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

std::string FormatOnce::TakeText()
{
    GetText();
    return std::move(m_text);
}

} // namespace Core
} // namespace Qor
