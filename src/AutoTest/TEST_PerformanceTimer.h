// TEST_PerformanceTimer.h - the self-test suite "PerformanceTimer Tests" of the performance timer.
#pragma once

#include "Infrastructure/QorCore/TestSuite.h"

// One test, "TestPerformanceTimer": after a mark and a sleep of 200 ms, no reading of a
// PerformanceTimer in any unit exceeds the span of the platform tick count around it, widened by
// one tick step. NotSupported and IntegerOverflow of the timer become failures with texts of their
// own; any other error becomes the test's error result. It blocks its thread for the sleep and for
// about three tick steps of busy waiting.
class QORCORE_INTERNAL TEST_PerformanceTimer : public Qor::Core::TestSuite {
public:
    TEST_PerformanceTimer();
    ~TEST_PerformanceTimer() override;

private:
    void TestPerformanceTimer();
};
