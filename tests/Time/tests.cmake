# Time tests: every suite runs once under UTC; the suites that read the local zone run again under
# each further zone, so every local-time conversion is checked in each.
set(zone_suites "TimeZones.*:TimeFields.*:TimeText.*:TimeClock.*:TimeArithmetic.*:TimeKinds.WholeSeconds*")
qorcore_test_area(Time SUFFIX _UTC PROPERTIES ENVIRONMENT TZ=UTC)
foreach(zone Europe/Berlin America/New_York Asia/Kolkata)
  string(REPLACE "/" "_" suffix ${zone})
  gtest_discover_tests(qorcore_tests_time DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 TEST_SUFFIX _${suffix}
    TEST_FILTER ${zone_suites} PROPERTIES TIMEOUT 300 ENVIRONMENT TZ=${zone})
endforeach()
