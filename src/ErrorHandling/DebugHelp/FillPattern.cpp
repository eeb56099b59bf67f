// FillPattern.cpp - the fill patterns of debug heaps and stacks.
#include "ErrorHandling/DebugHelp/FillPattern.h"

#include <algorithm>
#include <iterator>

namespace MSWindows {

namespace {

// Whether bytes repeat `period` from their start.
bool Continues(const unsigned char* bytes, std::size_t length, const unsigned char* period, std::size_t periodLength)
{
    for (std::size_t i = 0; i < length; ++i) {
        if (bytes[i] != period[i % periodLength]) {
            return false;
        }
    }
    return true;
}

} // namespace

bool IsFillPattern(const unsigned char* bytes, std::size_t length)
{
    static const unsigned char kRepeated[] = {0xAB, 0xCC, 0xCD, 0xDD, 0xFD};
    static const unsigned char kFreed[] = {0xFE, 0xEE};
    // "bad food": only the whole word counts, so at least one full period is needed.
    static const unsigned char kBadFood[] = {0xBA, 0xAD, 0xF0, 0x0D};
    if (length == 0) {
        return false;
    }
    const unsigned char first = bytes[0];
    if (std::find(std::begin(kRepeated), std::end(kRepeated), first) != std::end(kRepeated)) {
        return Continues(bytes, length, &first, 1);
    }
    if (first == kFreed[0]) {
        return Continues(bytes, length, kFreed, sizeof kFreed);
    }
    if (first == kBadFood[0]) {
        return length >= sizeof kBadFood && Continues(bytes, length, kBadFood, sizeof kBadFood);
    }
    return false;
}

} // namespace MSWindows
