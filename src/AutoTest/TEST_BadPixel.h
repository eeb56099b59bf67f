// TEST_BadPixel.h - the self-test suite "BadPixel Tests" of the bad-pixel values.
#pragma once

#include "Infrastructure/QorCore/TestSuite.h"

// "Valid Bad Pixel Types Test": every pixel type with a bad-pixel value gives it without raising
// NoBadPixelValue. "Invalid Bad Pixel Type Test": BadPixel<int> raises NoBadPixelValue, which the
// test catches (so each run logs one raised error).
class QORCORE_INTERNAL TEST_BadPixel : public Qor::Core::TestSuite {
public:
    TEST_BadPixel();

    void TestValidBadPixels();
    void TestExceptions();
};
