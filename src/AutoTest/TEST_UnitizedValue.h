// TEST_UnitizedValue.h - the self-test suite "UnitizedValue Tests" of unit-carrying values.
#pragma once

#include "Infrastructure/QorCore/TestSuite.h"

// Four tests of UnitizedValue<double>: comparison, conversion (into units of the global dictionary
// and of dictionaries of the test's own), arithmetic across units, and text output. They read the
// global unit dictionary and change no dictionary but their own.
class QORCORE_INTERNAL TEST_UnitizedValue : public Qor::Core::TestSuite {
public:
    TEST_UnitizedValue();
    ~TEST_UnitizedValue() override;

    void TestComparison();
    void TestConversion();
    void TestMath();
    void TestOutput();
};
