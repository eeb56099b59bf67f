// Tests of Dimensions and UnitDescriptor: byte order, arithmetic, naming and binary records.
#include "Infrastructure/QorCore/Error.h"
#include "Infrastructure/QorCore/UnitDescriptor.h"
#include "TestSupport/ExpectRaised.h"
#include "UnitTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <string>

using Qor::Core::Dimensions;
using Qor::Core::EDimension;
using Qor::Core::InvalidParameter;
using Qor::Core::UnitDescriptor;
using namespace UnitTest;
namespace UnitRecords = Qor::Core::UnitRecords;

TEST(Dimensions, OrderFollowsLittleEndianBytes)
{
    // -1 is FF FF FF FF, +1 is 01 00 00 00: the bytes, not the numbers, decide.
    EXPECT_TRUE(Dimensions(1) < Dimensions(-1));
    // Exactly one direction may hold for unequal values. Ordered containers keyed by Dimensions
    // need this strict order.
    EXPECT_FALSE(Dimensions(-1) < Dimensions(1));
    // 256 is 00 01 00 00 and orders before 1.
    EXPECT_TRUE(Dimensions(256) < Dimensions(1));
    // Index 0 decides before index 1.
    EXPECT_TRUE(Dimensions(0, 5) < Dimensions(1, 0));
    // Equal values must not order before each other, or a sorted container would treat one key as
    // two.
    EXPECT_FALSE(Dimensions(2, 3) < Dimensions(2, 3));
    EXPECT_EQ(Dimensions(2, 3), Dimensions(2, 3));
    EXPECT_NE(Dimensions(2, 3), Dimensions(2, 3, 1));
}

TEST(Dimensions, ArithmeticAndExponentMaps)
{
    Dimensions speed(1, 0, -1);
    // Multiplying units adds exponents: (1, 0, -1) + (0, 1, 0) = (1, 1, -1). Dividing by that same
    // value subtracts it again and leaves all zeros, which is what unitless means.
    speed *= Dimensions(0, 1);
    EXPECT_EQ(speed, Dimensions(1, 1, -1));
    speed /= Dimensions(1, 1, -1);
    EXPECT_TRUE(speed.IsUnitless());

    // GetExponents adds to the map it is given: the angle entry already there stays, and the zero
    // exponent of mass gets no entry.
    Dimensions::ExponentMap exponents{{Qor::Core::eANGLE, 0}};
    Dimensions(1, 0, -1).GetExponents(exponents);
    const Dimensions::ExponentMap expected{{Qor::Core::eLENGTH, 1}, {Qor::Core::eTIME, -1}, {Qor::Core::eANGLE, 0}};
    EXPECT_EQ(exponents, expected);
    EXPECT_EQ(Dimensions(Dimensions::ExponentMap{{Qor::Core::eMASS, 3}, {Qor::Core::eTIME, -2}}), Dimensions(0, 3, -2));

    Dimensions::ExponentMap none;
    Dimensions().GetExponents(none);
    EXPECT_TRUE(none.empty());
}

TEST(Dimensions, RefusesWhatDoesNotFitOrIndexesOutside)
{
    // One above the largest 32-bit value, 2147483648, can't be held as an exponent and must be
    // refused instead of wrapping to a negative one.
    const long tooLarge = static_cast<long>(std::numeric_limits<std::int32_t>::max()) + 1;
    TestSupport::ExpectRaised<InvalidParameter>([&] { Dimensions d(tooLarge); });
    // Valid indexes run from 0 to 7, so 8 is the first past the end and -1 the last before the
    // start.
    TestSupport::ExpectRaised<InvalidParameter>([&] { Dimensions d(Dimensions::ExponentMap{{EDimension(8), 1}}); });
    TestSupport::ExpectRaised<InvalidParameter>([&] { Dimensions d(Dimensions::ExponentMap{{EDimension(-1), 1}}); });
    Dimensions d(1);
    // The index check happens inside operator[], before a reference is handed out, so the 5 is
    // never stored. The const overload on the next line needs the same check.
    TestSupport::ExpectRaised<InvalidParameter>([&] { d[EDimension(8)] = 5; });
    TestSupport::ExpectRaised<InvalidParameter>([&] { return static_cast<const Dimensions&>(d)[EDimension(-3)]; });
    EXPECT_EQ(d, Dimensions(1));

    Dimensions large(std::numeric_limits<std::int32_t>::max());
    const auto raised = TestSupport::ExpectRaised<InvalidParameter>([&] { large *= Dimensions(1); });
    // The sum 2147483647 + 1 is refused before it is stored, so a failed *= leaves this operand as
    // it was.
    EXPECT_EQ(large, Dimensions(std::numeric_limits<std::int32_t>::max()));
    if (raised) {
        EXPECT_EQ(raised->GetData(InvalidParameter::sNAME), "exponent");
    }
}

TEST(UnitDescriptor, DefaultAndScaledUnits)
{
    const UnitDescriptor unitless;
    EXPECT_EQ(unitless.GetName(), "");
    EXPECT_EQ(unitless.GetAbbreviation(), "");
    EXPECT_EQ(unitless.GetConversionFactor(), 1.0);
    EXPECT_TRUE(unitless.IsUnitless());
    EXPECT_TRUE(unitless == UnitDescriptor());

    // The constructor takes how many of the given unit make one new unit and stores the
    // reciprocal: 1000 meters per kilometer becomes the factor 0.001, and 2 kilometers convert to
    // 2000 in base units.
    const UnitDescriptor kilometer("Kilometer", "km", 1000, Meter());
    EXPECT_EQ(kilometer.GetConversionFactor(), 0.001);
    EXPECT_EQ(kilometer.ConvertToBaseUnits(2), 2000);
    EXPECT_EQ(kilometer.ConvertFromBaseUnits(2000), 2);
    // The comparison is relative to the unit passed in, so scales chain: ten kilometers are 10 *
    // 1000 = 10000 meters, and 3 of them convert to 30000.
    const UnitDescriptor tenKilometers("Ten", "10km", 10, kilometer);
    EXPECT_EQ(tenKilometers.ConvertToBaseUnits(3), 10 * kilometer.ConvertToBaseUnits(3));
    EXPECT_TRUE(tenKilometers.IsDimensionallyEquivalent(Meter()));
}

TEST(UnitDescriptor, ZeroFactorIsRefusedAndNaNAccepted)
{
    // -0.0 compares equal to 0.0, so one comparison with zero refuses both. Only the reported
    // value tells them apart.
    for (double zero : {0.0, -0.0}) {
        const auto raised =
            TestSupport::ExpectRaised<InvalidParameter>([&] { UnitDescriptor("Illegal", "x", zero, Meter()); });
        if (raised) {
            EXPECT_EQ(raised->GetData(InvalidParameter::sNAME), "dComparisonFactor");
            // signbit is needed because == can't see the sign of zero.
            EXPECT_EQ(raised->GetData(InvalidParameter::sVALUE), zero == 0 && std::signbit(zero) ? "-0" : "0");
            EXPECT_EQ(raised->GetData(Qor::Core::AlertInfo::sLOG_NAME), "Qor.Core.UnitDescriptor");
        }
    }
    // NaN is not equal to zero and passes the check, and its reciprocal is NaN too. It has to be
    // tested with isnan, since NaN doesn't equal itself.
    EXPECT_TRUE(std::isnan(UnitDescriptor("NaN", "n", std::nan(""), Meter()).GetConversionFactor()));
}

TEST(UnitDescriptor, ProductsAndQuotientsAreNamedFromTheirParts)
{
    const UnitDescriptor kilometer("Kilometer", "km", 1000, Meter());
    const UnitDescriptor hour("Hour", "h", 3600, Second());
    const UnitDescriptor perHour = kilometer / hour;
    EXPECT_EQ(perHour.GetName(), "Kilometer / Hour");
    EXPECT_EQ(perHour.GetAbbreviation(), "km / h");
    // Factors divide as the units do: 0.001 / (1 / 3600) is about 3.6, the kilometers per hour in
    // one meter per second. The expression repeats the steps so that the rounding matches.
    EXPECT_EQ(perHour.GetConversionFactor(), 0.001 / (1.0 / 3600));
    EXPECT_EQ(perHour.GetDimensions(), Dimensions(1, 0, -1));

    const UnitDescriptor speed = Meter() / Second();
    EXPECT_EQ(speed.GetName(), "Meter / Second");
    EXPECT_EQ(speed.GetAbbreviation(), "m / s");
    EXPECT_TRUE(speed.IsDimensionallyEquivalent(perHour));
    // Equal dimensions only make two units convertible. Here the names differ, and so do the
    // factors, 1 and about 3.6.
    EXPECT_FALSE(speed == perHour);
    EXPECT_TRUE(Meter() * Second() != speed);
    EXPECT_EQ((Meter() * Second()).GetName(), "Meter * Second");
    EXPECT_EQ((Meter() * Second()).GetAbbreviation(), "m * s");

    struct Case {
        UnitDescriptor result;
        const char* name;
        const char* symbol;
    };
    const Unit nameless("", "", Dimensions(0, 1));
    // The naming rules: a unitless operand drops out even when it has a name, and on the left of a
    // division it becomes "1/". A quotient whose dimensions cancel gets no name. An operand with
    // dimensions but no name empties both strings of the result, so no half name appears.
    const Case cases[] = {
        {UnitDescriptor() * Meter(), "Meter", "m"},
        {UnitDescriptor() / Second(), "1/Second", "1/s"},
        {UnitDescriptor() / nameless, "", ""},
        {Meter() / Meter(), "", ""},
        {Meter() * UnitDescriptor("Scale", "sc"), "Meter", "m"},
        {Meter() / UnitDescriptor("Scale", "sc"), "Meter", "m"},
        {nameless * Meter(), "", ""},
        {Meter() * nameless, "", ""},
        {nameless / Second(), "", ""},
        {Second() / nameless, "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.result.GetName(), c.name);
        EXPECT_EQ(c.result.GetAbbreviation(), c.symbol) << c.name;
    }
    const UnitDescriptor inch("Inch", "in.", 0.0254, Meter());
    const UnitDescriptor ratio = Meter() / inch;
    EXPECT_TRUE(ratio.IsUnitless());
    // Dimensions cancel but scale doesn't: the unitless ratio keeps a factor of about 0.0254, so a
    // unitless descriptor can't be assumed to have the factor 1.
    EXPECT_EQ(ratio.GetConversionFactor(), 1.0 / (1.0 / 0.0254));
}

TEST(UnitDescriptor, InPlaceOperatorsKeepTheFactorOrder)
{
    UnitDescriptor a("A", "a", 3, Meter());
    const UnitDescriptor b("B", "b", 7, Second());
    // Saved first, because the operators below change the descriptor in place.
    const double af = a.GetConversionFactor();
    a *= b;
    EXPECT_EQ(a.GetConversionFactor(), b.GetConversionFactor() * af);
    a /= b;
    // Multiplying and then dividing by the same factor may not give back the exact start value,
    // since each step rounds. The expectation repeats both steps instead of comparing with the
    // saved factor.
    EXPECT_EQ(a.GetConversionFactor(), (b.GetConversionFactor() * af) / b.GetConversionFactor());
    // Names are joined and not simplified, although the dimensions are back to a plain length.
    EXPECT_EQ(a.GetName(), "A * B / B");
}

TEST(UnitDescriptor, CopiesAndAssignments)
{
    const UnitDescriptor mile("Mile", "mi.", 1609.344, Meter());
    const auto copy = mile.MakeCopy();
    EXPECT_TRUE(*copy == mile);
    EXPECT_NE(copy.get(), &mile);
    UnitDescriptor assigned;
    assigned = mile;
    EXPECT_TRUE(assigned == mile);
    // Self-assignment must not clear the fields before they are read.
    assigned = assigned;
    EXPECT_TRUE(assigned == mile);
    assigned.SetName("Statute Mile");
    assigned.SetAbbreviation("smi");
    EXPECT_EQ(assigned.GetName(), "Statute Mile");
    EXPECT_EQ(assigned.GetAbbreviation(), "smi");
    // Equality includes the names, so renaming breaks it, while RequiresConversion still sees the
    // same scale and answers no.
    EXPECT_FALSE(assigned == mile);
    EXPECT_FALSE(mile.RequiresConversion(assigned));
    EXPECT_TRUE(mile.RequiresConversion(Meter()));
}

TEST(UnitRecords, GoldenLayouts)
{
    struct Case {
        Dimensions dimensions;
        Bytes bytes;
    };
    // A dimensions record is a count and the indexes of positive exponents, then the same for
    // negative ones. Size is expressed by repetition: the -2 at index 2 is written as count 2
    // followed by 2, 2. Zero exponents are left out, and the smallest record is two zero counts.
    const Case cases[] = {
        {Dimensions(), Int32s({0, 0})},
        {Dimensions(1, 0, -1), Int32s({1, 0, 1, 2})},
        {Dimensions(1, 1, -2), Int32s({2, 0, 1, 2, 2, 2})},
        {Dimensions(-1, 2, 0, 0, 0, 0, 0, -1), Int32s({2, 1, 1, 2, 0, 7})},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Written(c.dimensions), c.bytes);
        EXPECT_EQ(c.dimensions.GetSerializedSize(), c.bytes.size());
    }

    // A descriptor record holds the counted name, the counted symbol, the factor in eight bytes
    // and then the dimensions: 4 + 5 + 4 + 1 + 8 + 12 = 34 bytes.
    const Bytes meter = Concat(
        {Int32s({5}), Text("Meter"), Int32s({1}), Text("m"), Bytes{0, 0, 0, 0, 0, 0, 0xF0, 0x3F}, Int32s({1, 0, 0})});
    EXPECT_EQ(meter.size(), 34u);
    EXPECT_EQ(Written(Meter()), meter);
    EXPECT_EQ(Meter().GetSerializedSize(), 34u);
}

TEST(UnitRecords, ReadBackAndUnsortedEntries)
{
    // The factor is stored in binary, so even the reciprocal of 1e-300 must come back exactly
    // equal.
    for (const UnitDescriptor& unit : {UnitDescriptor(Meter()), UnitDescriptor(Second()), Meter() / Second(),
                                       UnitDescriptor("Tiny", "t", 1e-300, Meter() * Meter())}) {
        const Bytes bytes = Written(unit);
        std::size_t at = 0;
        UnitDescriptor read;
        UnitRecords::ReadUnitDescriptor(SourceOf(bytes, at), read);
        EXPECT_TRUE(read == unit) << unit.GetName();
        // The position must stop exactly at the end, since records follow each other without
        // separators.
        EXPECT_EQ(at, bytes.size());
    }

    struct Case {
        Bytes bytes;
        Dimensions expected;
    };
    // The reader accepts more than the writer produces. Indexes may come in any order, a negative
    // count reads as no entries, and opposite entries cancel: positive 2, 0, 2 and negative 0 give
    // +2 at index 2 and nothing at index 0.
    const Case cases[] = {
        {Int32s({0, 0}), Dimensions()},
        {Int32s({2, 0, 0, 0}), Dimensions(2)},
        {Int32s({3, 2, 0, 2, 1, 0}), Dimensions(0, 0, 2)},
        {Int32s({-4, 1, 7}), Dimensions(0, 0, 0, 0, 0, 0, 0, -1)},
        {Int32s({1, 3, 1, 3}), Dimensions()},
    };
    for (const Case& c : cases) {
        std::size_t at = 0;
        // Starts with nonzero exponents so that a reader which only added to the old values would
        // fail.
        Dimensions read(9, 9, 9);
        UnitRecords::ReadDimensions(SourceOf(c.bytes, at), read);
        EXPECT_EQ(read, c.expected);
    }
}

TEST(UnitRecords, IndexOutsideTheEightIsRefused)
{
    for (std::int32_t index : {8, -1, 1000000}) {
        const Bytes bytes = Int32s({1, index, 0});
        std::size_t at = 0;
        Dimensions read;
        const auto raised = TestSupport::ExpectRaised<InvalidParameter>(
            [&] { UnitRecords::ReadDimensions(SourceOf(bytes, at), read); });
        if (raised) {
            EXPECT_EQ(raised->GetData(InvalidParameter::sNAME), "eDimension");
        }
        // The bad index is refused before any exponent is changed, even for -1 and 1000000.
        EXPECT_TRUE(read.IsUnitless());
    }
}

TEST(UnitRecords, TruncatedRecordsKeepWhatWasRead)
{
    const Bytes full = Written(UnitDescriptor("Kilometer", "km", 1000, Meter()));
    // Cuts after the name's count, its nine letters, the symbol's count and the first of the
    // symbol's two letters.
    const Bytes cut(full.begin(), full.begin() + 4 + 9 + 4 + 1);
    std::size_t at = 0;
    UnitDescriptor read("Old", "o");
    EXPECT_THROW(UnitRecords::ReadUnitDescriptor(SourceOf(cut, at), read), EndOfData);
    // Fields are replaced one at a time and not rolled back on failure: the complete name is kept,
    // while the half-read symbol leaves the old one in place.
    EXPECT_EQ(read.GetName(), "Kilometer");
    EXPECT_EQ(read.GetAbbreviation(), "o");

    // A count the source cannot back ends with the source.
    const Bytes huge = Int32s({0x7FFFFFFF});
    at = 0;
    EXPECT_THROW(UnitRecords::ReadUnitDescriptor(SourceOf(huge, at), read), EndOfData);
}
