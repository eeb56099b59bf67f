// FormatScan.cpp - the shape of a format in one pass, and the formatter of simple formats.
#include "StringTools/FormatScan.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstring>

namespace Qor {
namespace Core {

namespace {

// One byte's class in a conversion that needs no escaping: "%", flag, digit, ".", length modifier,
// or a conversion character that reads the next argument.
enum CharClass : unsigned char { kOther, kPercent, kFlag, kDigit, kDot, kLength, kArgument };

struct CharClasses {
    CharClass of[256];
    bool starts[256]; // may follow "%" in a conversion handed to vsnprintf
    bool stops[256];  // ends a run of literal characters: "%" or the terminating zero
    bool simple[256]; // a conversion character that the simple formatter writes itself

    constexpr CharClasses() : of(), starts(), stops(), simple()
    {
        Mark(FLAGS, kFlag);
        Mark("123456789", kDigit);
        Mark("hlLqjzZt", kLength);
        Mark("diouxXeEfFgGaAcCsSp", kArgument);
        Mark("%", kPercent);
        Mark(".", kDot);
        for (const char* c = CONVERSION_STARTS; *c; ++c) {
            starts[static_cast<unsigned char>(*c)] = *c != '*';
        }
        stops[0] = true;
        stops[static_cast<unsigned char>('%')] = true;
        for (const char* c = "sdiu"; *c; ++c) {
            simple[static_cast<unsigned char>(*c)] = true;
        }
    }

    constexpr void Mark(const char* characters, CharClass charClass)
    {
        for (const char* c = characters; *c; ++c) {
            of[static_cast<unsigned char>(*c)] = charClass;
        }
    }
};

constexpr CharClasses kClasses;

// The first "%" or terminating zero from c on, four characters a step; no character past the
// one that stops is read.
const unsigned char* SkipLiteral(const unsigned char* c)
{
    const bool(&stops)[256] = kClasses.stops;
    for (;; c += 4) {
        if (stops[c[0]]) {
            return c;
        }
        if (stops[c[1]]) {
            return c + 1;
        }
        if (stops[c[2]]) {
            return c + 2;
        }
        if (stops[c[3]]) {
            return c + 3;
        }
    }
}

// The character behind a plain conversion whose first character after "%" is at c, or null when
// the conversion is not plain.
const unsigned char* SkipPlainConversion(const unsigned char* c)
{
    const CharClasses& classes = kClasses;
    if (!classes.starts[*c]) {
        return nullptr;
    }
    while (classes.of[*c] == kFlag) {
        ++c;
    }
    while (classes.of[*c] == kDigit || *c == '0') {
        ++c;
    }
    if (*c == '.') {
        for (++c; classes.of[*c] == kDigit || *c == '0'; ++c) {
        }
    }
    if (*c == 'h' || *c == 'l') {
        c += c[1] == *c ? 2 : 1;
    } else if (classes.of[*c] == kLength) {
        ++c;
    }
    return classes.of[*c] == kArgument ? c + 1 : nullptr;
}

// Appends text to the part of the buffer that is left, cutting it there; counts it whole.
void Put(const char* text, std::size_t length, char*& at, char* end, std::size_t& total)
{
    const std::size_t room = std::min(length, static_cast<std::size_t>(end - at));
    std::memcpy(at, text, room);
    at += room;
    total += length;
}

template <class Integer> void PutNumber(Integer value, char*& at, char* end, std::size_t& total)
{
    char digits[16];
    const char* const last = std::to_chars(digits, digits + sizeof digits, value).ptr;
    Put(digits, static_cast<std::size_t>(last - digits), at, end, total);
}

} // namespace

FormatShape ScanFormat(const char* format)
{
    const CharClasses& classes = kClasses;
    const unsigned char* c = reinterpret_cast<const unsigned char*>(format);
    FormatShape shape = FormatShape::eSIMPLE;
    for (;;) {
        c = SkipLiteral(c);
        if (*c == '\0') {
            return shape;
        }
        ++c;
        if (*c == '%' || classes.simple[*c]) {
            ++c;
            continue;
        }
        shape = FormatShape::ePLAIN;
        if (classes.of[*c] == kArgument) {
            ++c;
        } else if ((c = SkipPlainConversion(c)) == nullptr) {
            return FormatShape::eOTHER;
        }
    }
}

int FormatSimple(char* buffer, std::size_t size, const char* format, va_list args)
{
    char* at = buffer;
    char* const end = buffer + size - 1;
    std::size_t total = 0;
    const unsigned char* c = reinterpret_cast<const unsigned char*>(format);
    for (;;) {
        const unsigned char* const percent = SkipLiteral(c);
        Put(reinterpret_cast<const char*>(c), static_cast<std::size_t>(percent - c), at, end, total);
        if (*percent == '\0') {
            break;
        }
        c = percent + 2;
        switch (percent[1]) {
        case '%':
            Put("%", 1, at, end, total);
            break;
        case 's': {
            const char* const text = va_arg(args, const char*);
            // glibc's text for a null string without precision.
            const char* const shown = text != nullptr ? text : "(null)";
            Put(shown, std::strlen(shown), at, end, total);
            break;
        }
        case 'u':
            PutNumber(va_arg(args, unsigned int), at, end, total);
            break;
        default: // "d" and "i"
            PutNumber(va_arg(args, int), at, end, total);
            break;
        }
    }
    *at = '\0';
    return total > static_cast<std::size_t>(INT_MAX) ? -1 : static_cast<int>(total);
}

} // namespace Core
} // namespace Qor
