// TEST_QorTime.h - the self-test suite "Qor::Core::Time Tests" of Time and Elapse.
#pragma once

#include "Infrastructure/QorCore/TestSuite.h"

// Runs "Test Qor::Core::Time" (fields, operators, comparison and text forms of Time) and "Test
// Elapse" (the tick, comparisons, arithmetic, unit conversions and text form of Elapse). The local
// date checks hold in zones without a daylight-saving change on the morning of 23 August 1998 or
// at midnight starting 23 December 2004.
class QORCORE_API TEST_QorTime : public Qor::Core::TestSuite {
public:
    TEST_QorTime();
    ~TEST_QorTime() override;

private:
    void TestQorTime();
    void TestQorElapse();
};
