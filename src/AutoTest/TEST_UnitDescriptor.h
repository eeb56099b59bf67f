// TEST_UnitDescriptor.h - the self-test suite "UnitDescriptor Tests" of unit descriptors.
#pragma once

#include "Infrastructure/QorCore/TestSuite.h"

// Six tests of UnitDescriptor and the temperature scales: construction (a zero factor refused),
// accessors, conversions to and from base units, equality, products and quotients, and the binary
// records. "Test serialization" writes "UnitDescriptorSerialization.bin" in the working directory,
// replacing the file of an earlier run, and leaves it there.
class QORCORE_INTERNAL TEST_UnitDescriptor : public Qor::Core::TestSuite {
public:
    TEST_UnitDescriptor();
    ~TEST_UnitDescriptor() override;

    void TestConstruction();
    void TestAccessors();
    void TestNumericConverters();
    void TestAssignmentAndComparison();
    // Products and quotients of units of a default dictionary, and their dimensions.
    void TestArithmeticAndComparison();
    // Meter, second and their quotient written to the file and read back from its start.
    void TestSerialization();
};
