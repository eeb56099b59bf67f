// PaddedDigits.h - printf's "%0Nd" for the time texts, written without parsing a format.
#pragma once

#include <cstdlib>
#include <string>

namespace Qor {
namespace Core {

// Appends `value` as "%0*d" would print it with `width`: a minus sign for a negative value, then
// the digits, with zeros between them to fill `width` characters.
inline void AppendPadded(std::string& text, int value, int width)
{
    char digits[12];
    int count = 0;
    unsigned magnitude = value < 0 ? 0u - static_cast<unsigned>(value) : static_cast<unsigned>(value);
    do {
        digits[count++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0) {
        text += '-';
        --width;
    }
    for (int zeros = width - count; zeros > 0; --zeros) {
        text += '0';
    }
    while (count > 0) {
        text += digits[--count];
    }
}

} // namespace Core
} // namespace Qor
