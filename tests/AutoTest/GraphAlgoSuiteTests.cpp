// GraphAlgoSuiteTests.cpp - the random integers of the graph suite's random topological sort.
#include "AutoTest/QorRand15.h"
#include "AutoTest/TEST_GraphAlgo.h"

#include <gtest/gtest.h>

#include <cstdlib>

using Qor::Core::QorRand15;

namespace {

// Checks the random integers against the raw draws beneath them. Most of the tests seed the
// generator, note the draws that follow, seed it again with the same number and call randomInt,
// which then meets the same draws. The next raw draw afterwards shows how many the call used: none
// for an empty range, one for an upper bound up to 32767, two above it.
const unsigned int kSEEDS[] = {1, 51780, 20240601};

} // namespace

TEST(GraphSuiteRandomInt, StaysBelowItsUpperBound)
{
    // With lower bounds 0 and 2 these widths put the upper bound on both sides of 32767, for
    // example 32767 and 32769. A width of 1 leaves the lower bound as the only legal result.
    const int widths[] = {1, 2, 32767, 32768, 479990};
    std::srand(51780);
    for (const int width : widths) {
        for (const int lo : {0, 2}) {
            for (int draw = 0; draw < (1 << 17); ++draw) {
                const int value = TEST_GraphAlgo::randomInt(lo, lo + width);
                ASSERT_GE(value, lo) << "width " << width;
                ASSERT_LT(value, lo + width) << "width " << width;
            }
        }
    }
}

TEST(GraphSuiteRandomInt, AnEmptyRangeGivesItsLowerBoundWithoutADraw)
{
    const struct {
        int lo;
        int hi;
    } ranges[] = {{0, 0}, {5, 5}, {7, 3}, {-2, -2}};
    for (const auto& range : ranges) {
        for (const unsigned int seed : kSEEDS) {
            std::srand(seed);
            const int first = QorRand15();
            std::srand(seed);
            EXPECT_EQ(TEST_GraphAlgo::randomInt(range.lo, range.hi), range.lo) << range.lo << ", " << range.hi;
            // After the second seeding the first draw is still to come only if the call took none.
            EXPECT_EQ(QorRand15(), first) << "a draw was taken for " << range.lo << ", " << range.hi;
        }
    }
}

TEST(GraphSuiteRandomInt, ABoundUpTo32767TakesOneDraw)
{
    for (const unsigned int seed : kSEEDS) {
        std::srand(seed);
        const int first = QorRand15();
        const int second = QorRand15();
        std::srand(seed);
        // The width is 32767 - 3 = 32764, so a first draw of 32766 leaves 2 and gives 5.
        EXPECT_EQ(TEST_GraphAlgo::randomInt(3, 32767), 3 + first % 32764);
        EXPECT_EQ(QorRand15(), second);
    }
}

TEST(GraphSuiteRandomInt, ABoundAbove32767JoinsTwoConsecutiveDraws)
{
    const int bounds[] = {32768, 99999, 479990};
    for (const int hi : bounds) {
        for (const unsigned int seed : kSEEDS) {
            std::srand(seed);
            const int low = QorRand15();
            const int high = QorRand15();
            const int third = QorRand15();
            std::srand(seed);
            // The first draw fills the low 15 bits and the second the bits above them. Draws of 5
            // and 1 join to 32773, and with an upper bound of 32768 that gives 2 + 32773 % 32766 =
            // 9.
            EXPECT_EQ(TEST_GraphAlgo::randomInt(2, hi), 2 + (low | high << 15) % (hi - 2)) << hi;
            EXPECT_EQ(QorRand15(), third) << hi;
        }
    }
}
