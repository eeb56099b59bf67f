// TEST_ioValues.h - filling a range with an arithmetic sequence and checking a range against one.
#pragma once

#include "Infrastructure/QorCore/TestCheck.h"

#include <sstream>
#include <string>

// Assigns start to the first element of [begin, end), start + step to the next, and so on.
template <class It> void FillValues(It begin, It end, int start, int step)
{
    for (int value = start; begin != end; ++begin, value += step) {
        *begin = value;
    }
}

// Checks [begin, end) against start, start + step, ...: the first element that differs raises a
// Test::Failure "Expected value of <expected> != stored value of <element> for data with key:
// <key>", both values as signed decimal ints. An empty range passes.
template <class It> void TestValues(const std::string& key, It begin, It end, int start, int step)
{
    for (int expected = start; begin != end; ++begin, expected += step) {
        if (*begin != expected) {
            std::ostringstream text;
            text << "Expected value of " << expected << " != stored value of " << static_cast<int>(*begin)
                 << " for data with key: " << key;
            TEST_CHECK(false, text.str());
        }
    }
}
