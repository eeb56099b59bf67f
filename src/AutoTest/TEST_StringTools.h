// TEST_StringTools.h - the self-test suite "StringTools Tests" of the string tools.
#pragma once

#include "Infrastructure/QorCore/TestSuite.h"

// Ten tests of the string tools, each a test of its own under the method's name, in this order:
// TestTrimWS, TestUpCase, TestDownCase, TestLineBreaks, TestEscape, TestUnEscape, TestArray2Str,
// TestStr2Array, TestConversion, TestSplitJoin. They share no state; each ends at its first failed
// check, whose failure text is the check's source text.
class QORCORE_INTERNAL TEST_StringTools : public Qor::Core::TestSuite {
public:
    TEST_StringTools();
    ~TEST_StringTools() override;

private:
    // Space, tab, line feed and carriage return go from both ends, narrow and wide; inner ones stay.
    void TestTrimWS();
    // The case conversions change the letters only, narrow and wide.
    void TestUpCase();
    void TestDownCase();
    // LineBreaks breaks at the last white space that fits and drops it; longer words run on.
    void TestLineBreaks();
    // Escape and UnEscape for every separator code 1 to 254, the punctuation and comma texts.
    void TestEscape();
    void TestUnEscape();
    // Array2Str replaces its output and escapes the separator inside entries.
    void TestArray2Str();
    // Str2Array replaces its output; backslashes escape commas and themselves.
    void TestStr2Array();
    // The text-to-number conversions on narrow and wide text, and ToBool.
    void TestConversion();
    // Split keeps empty pieces and matches whole delimiters; Join puts the separator between pieces.
    void TestSplitJoin();
};
