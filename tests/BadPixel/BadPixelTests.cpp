// BadPixelTests.cpp - the bad value of each pixel type, and the error for types without one.
#include "Infrastructure/QorCore/BadPixel.h"
#include "TestSupport/ExpectRaised.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

using namespace Qor::Core;

namespace {

// Checks the bad value of each supported pixel type and the error raised for others. The floating
// values are compared by bit pattern, for which memcpy copies the bytes where a cast would convert
// the number.
template <class Bits, class T> Bits BitsOf(T value)
{
    static_assert(sizeof(Bits) == sizeof(T), "same width");
    Bits bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

TEST(BadPixel, IntegerTypesUseTheirDocumentedExtremes)
{
    EXPECT_EQ(BadPixel<char>::Value(), static_cast<char>(-128));
    EXPECT_EQ(BadPixel<unsigned char>::Value(), 255);
    EXPECT_EQ(BadPixel<short>::Value(), 32767);
    // The 32-bit maximum is expected even where long is wider.
    EXPECT_EQ(BadPixel<long>::Value(), 2147483647L);
}

// The float's exponent field is 127 + 127 = 254, the largest for a finite value; the double's is
// 1023 + 127 = 1150, or 0x47E.
TEST(BadPixel, FloatingTypesUseTwoToThe127th)
{
    EXPECT_EQ(BitsOf<std::uint32_t>(BadPixel<float>::Value()), 0x7F000000u);
    EXPECT_EQ(BitsOf<std::uint64_t>(BadPixel<double>::Value()), 0x47E0000000000000u);
    EXPECT_EQ(static_cast<double>(BadPixel<float>::Value()), BadPixel<double>::Value());
}

// signed char is a type distinct from char, so it raises the error although char has a value.
TEST(BadPixel, OtherTypesRaiseNoBadPixelValue)
{
    const auto error = TestSupport::ExpectRaised<NoBadPixelValue>([] { BadPixel<int>::Value(); });
    ASSERT_TRUE(error.has_value());
    EXPECT_STREQ(error->what(), "No bad pixel value for this type");
    EXPECT_TRUE(TestSupport::ExpectRaised<NoBadPixelValue>([] { BadPixel<long long>::Value(); }).has_value());
    EXPECT_TRUE(TestSupport::ExpectRaised<NoBadPixelValue>([] { BadPixel<signed char>::Value(); }).has_value());
}

} // namespace
