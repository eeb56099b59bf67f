// ConversionTests.cpp - number and flag conversions with 32-bit C library results.
#include "WideText.h"

#include <gtest/gtest.h>

#include <cstdint>

using namespace Qor::Core::StringTools;

namespace {

// The expected value has 32 bits for the long conversions too, even on platforms where unsigned
// long has 64.
struct UnsignedCase {
    std::string text;
    int base;
    std::uint32_t value;
};

// Base 0 picks the base from the prefix: 0x gives hexadecimal and a leading 0 octal, so 0245 is
// 2*64 + 4*8 + 5 = 165. A minus sign negates an in-range magnitude, so -4294967295 becomes 2^32 -
// 4294967295 = 1, but -4294967296 has a magnitude out of range and saturates.
const UnsignedCase UNSIGNED_CASES[] = {
    {"165", 0, 165U},
    {"0xA5", 0, 165U},
    {"0XA5", 0, 165U},
    {"0245", 0, 165U},
    {"10100101", 2, 165U},
    {"037777777777", 0, 4294967295U},
    {"4294967295", 10, 4294967295U},
    {"4294967296", 10, 4294967295U},          // saturates
    {"99999999999999999999999", 0, 4294967295U},
    {"-1", 0, 4294967295U},                   // negated modulo 2^32
    {"-4294967295", 0, 1U},
    {"-4294967296", 0, 4294967295U},
    {"  \t42xyz", 0, 42U},                    // leading whitespace and trailing junk
    {"xyz", 0, 0U},
    {"", 0, 0U},
};

TEST(StringToolsConversion, UnsignedConversionsFollowThe32BitCLibrary)
{
    for (const auto& c : UNSIGNED_CASES) {
        EXPECT_EQ(c.value, ToUnsignedInt(c.text, c.base)) << c.text;
        EXPECT_EQ(c.value, ToUnsignedLong(c.text, c.base)) << c.text;
        EXPECT_EQ(c.value, ToUnsignedInt(Wide(c.text), c.base)) << c.text;
        EXPECT_EQ(c.value, ToUnsignedLong(Wide(c.text), c.base)) << c.text;
        // The narrow types saturate at 32 bits first and are cut afterwards: "4294967296" becomes
        // 4294967295 and then the byte 255, not 0.
        EXPECT_EQ(static_cast<std::uint8_t>(c.value), ToByte(c.text, c.base)) << c.text;
        EXPECT_EQ(static_cast<unsigned short>(c.value), ToUnsignedShort(Wide(c.text), c.base)) << c.text;
    }
}

TEST(StringToolsConversion, ByteAndShortKeepTheLowBits)
{
    // Without a base argument the prefix decides, as with base 0. For the signed short, 65535 is
    // 0xFFFF and reads as -1, and 32768 is 0x8000 and reads as -32768.
    EXPECT_EQ(165, ToByte("0245"));
    EXPECT_EQ(0x34, ToByte("0x1234"));
    EXPECT_EQ(0x5678, ToUnsignedShort("0x12345678"));
    EXPECT_EQ(-1, ToShort("65535"));
    EXPECT_EQ(-32768, ToShort(L"32768"));
}

struct SignedCase {
    std::string text;
    std::int32_t value;
};

// The prefix has no meaning here: "0x10" stops at the x and gives 0, and "010" is ten, not eight.
const SignedCase SIGNED_CASES[] = {
    {"0", 0},
    {"-2147483648", INT32_MIN},
    {"2147483647", INT32_MAX},
    {"2147483648", INT32_MAX},               // saturates
    {"-99999999999", INT32_MIN},
    {" +17 apples", 17},
    {"0x10", 0},                             // always decimal
    {"010", 10},
    {"abc", 0},
};

TEST(StringToolsConversion, SignedConversionsAreDecimalAndSaturateAt32Bits)
{
    for (const auto& c : SIGNED_CASES) {
        EXPECT_EQ(c.value, ToInt(c.text)) << c.text;
        EXPECT_EQ(c.value, ToLong(c.text)) << c.text;
        EXPECT_EQ(c.value, ToInt(Wide(c.text))) << c.text;
        EXPECT_EQ(c.value, ToLong(Wide(c.text))) << c.text;
    }
}

TEST(StringToolsConversion, FloatingPointFollowsAtof)
{
    // Parsing takes the longest valid number, so "e0" still belongs to it and only the x is left
    // over. Text that does not start with a number gives 0.
    EXPECT_DOUBLE_EQ(-12.5, ToDouble("-12.5e0x"));
    EXPECT_DOUBLE_EQ(0.0, ToDouble("x1"));
    EXPECT_DOUBLE_EQ(1e300, ToDouble(L"1e300"));
    EXPECT_FLOAT_EQ(0.25f, ToFloat(" .25"));
    EXPECT_FLOAT_EQ(3.5f, ToFloat(L"3.5"));
}

} // namespace
