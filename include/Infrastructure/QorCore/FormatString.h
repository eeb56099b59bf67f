// FormatString.h - printf-style formatting into std::string, and the deferred message text of a log call.
#pragma once

#include "Infrastructure/QorCore/Export.h"

#include <cstdarg>
#include <cstdint>
#include <string>
#include <type_traits>

namespace Qor {
namespace Core {

// Copies format into escaped, doubling every "%" that does not start a conversion safe to hand to
// vsnprintf, so that it prints literally. A conversion is read with glibc's syntax (argument
// position, flags including I and ', width and precision with "*", length modifiers including Z and
// q, conversion character) and kept whole when it starts with a digit or one of
// "cCdiouxXeEfFgGaAnpPsS.+-*#'" or the length modifiers h l L q j z t. Escaped as well: any "%n"
// (which would write memory), a conversion cut off by the end of the format, a trailing lone "%"
// and a "*", "$" or "w" that glibc's parsers or versions read in two ways; an escaped conversion
// that ends in "%" ("%I%") is escaped with its closing "%". "%%" is kept as a pair. From the first
// escaped sequence that glibc would have taken an argument for, every later "%" is doubled too, so
// the rest of the format prints as written and no conversion reads another one's argument. An
// argument position above 4096 (glibc's NL_ARGMAX) is escaped; a format with positions in which a
// sequence that would take an argument is escaped, or whose kept conversions mix positions with
// sequential arguments or with conversions that read none ("%5y"), prints wholly as written.
// "50% done" becomes "50%% done"; "% d" and "%y" print literally; "% d %s" prints as "% d %s".
// A null format is taken as empty. Returns whether anything was inserted.
QORCORE_API bool EscapeStrayPercents(const char* format, std::string& escaped);

// One formatting attempt with a buffer of bufferSize bytes (format escaped as above, args copied,
// so the caller's list stays usable). Returns the number of characters written and replaces output
// with them, or returns -1 and leaves output alone when bufferSize is below 1, the text and its
// terminating zero do not fit, or the C library cannot format it. An exception while formatting
// writes "Failed to format string due to exception!" to standard error; the result is then 0 and
// output becomes empty.
QORCORE_API std::int32_t TryFormat(std::string& output, const char* format, va_list args, int bufferSize);

// Replaces output with the formatted text and returns it. Buffers of 4096, 8192 and 16384 bytes
// are tried in turn; a text of 16384 characters or more is cut to its first 16383. When the C
// library cannot format the text at all, output keeps what it held. Never throws (see TryFormat).
// Keeps no state; safe on any thread.
QORCORE_API std::string& FormatStringVarArgs(std::string& output, const char* format, va_list args);
QORCORE_API std::string& FormatString(std::string& output, const char* format, ...)
    __attribute__((format(printf, 2, 3)));

// The same with the format in a std::string. The compiler cannot check such a format against the
// arguments, so only trivially copyable arguments (numbers, pointers, enumerations) are accepted.
template <class Format, class... Args,
          class = std::enable_if_t<std::is_same<std::decay_t<Format>, std::string>::value>>
std::string& FormatString(std::string& output, const Format& format, const Args&... args)
{
    static_assert((std::is_trivially_copyable<Args>::value && ...),
                  "FormatString arguments must be numbers, pointers or enumerations");
    return FormatString(output, format.c_str(), args...);
}

// The message of one log call, formatted at most once and only when its text is asked for.
// It lives on the stack of the call that made it and is passed by reference; not thread-safe.
class QORCORE_API FormatOnce {
public:
    // Keeps format and a copy of args; both must stay valid while this object lives.
    FormatOnce(const char* format, va_list args);
    // Holds finished text; there is no format.
    explicit FormatOnce(const std::string& text);
    ~FormatOnce();
    FormatOnce(const FormatOnce&) = delete;
    FormatOnce& operator=(const FormatOnce&) = delete;

    // The text; formats it with FormatStringVarArgs on the first call.
    const std::string& GetText();
    // The text as GetText gives it, moved out: GetText is empty afterwards.
    std::string TakeText();
    // The caller's format characters, or null for finished text.
    const char* GetFormat() const { return m_format; }

private:
    std::string m_text;
    bool m_formatted;
    const char* m_format;
    va_list m_arguments;
};

} // namespace Core
} // namespace Qor
