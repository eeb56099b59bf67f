// TEST_StringTools.h - the self-test suite "StringTools Tests" of the string tools.
#pragma once

#include "Infrastructure/QorCore/TestSuite.h"

// Runs TestArray2Str and TestConversion, each a test of its own under the method's name.
class QORCORE_INTERNAL TEST_StringTools : public Qor::Core::TestSuite {
public:
    TEST_StringTools();
    ~TEST_StringTools() override;

private:
    // Array2Str replaces its output and escapes the separator inside entries.
    void TestArray2Str();
    // The text-to-number conversions on narrow and wide text, and ToBool.
    void TestConversion();
};
