// TEST_UnitDictionary.h - the self-test suite "UnitDictionary Tests" of the unit dictionary.
#pragma once

#include "Infrastructure/QorCore/TestSuite.h"

// Two tests of UnitDictionary, on dictionaries of their own: the units a dictionary defines with
// and without its default units, and adding, finding and removing a caller's unit.
class QORCORE_INTERNAL TEST_UnitDictionary : public Qor::Core::TestSuite {
public:
    TEST_UnitDictionary();
    ~TEST_UnitDictionary() override;

    void TestConstruction();
    void TestStorage();
};
