# Log tests, with the probe program that logs during the library's unload and after its shut-down.
qorcore_test_area(Log PROPERTIES LABELS threads)
qorcore_probe(qorcore_log_probe SOURCES ${CMAKE_CURRENT_LIST_DIR}/probes/LogProbe.cpp
  FOR qorcore_tests_log DEFINE LOG_PROBE)
find_package(LibXml2 REQUIRED)
target_link_libraries(qorcore_tests_log PRIVATE LibXml2::LibXml2)
qorcore_probe(qorcore_default_log_probe SOURCES ${CMAKE_CURRENT_LIST_DIR}/probes/DefaultLogProbe.cpp
  FOR qorcore_tests_log DEFINE DEFAULT_LOG_PROBE)
# The rotating files and their reader again under zones with 23- and 25-hour days.
foreach(zone Europe/Berlin America/New_York)
  string(REPLACE "/" "_" suffix ${zone})
  gtest_discover_tests(qorcore_tests_log DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 TEST_SUFFIX _${suffix}
    TEST_FILTER "WrappingFiles.*:WrappingFileStreamDays.*:WrappingFileIterator*"
    PROPERTIES TIMEOUT 300 LABELS threads ENVIRONMENT TZ=${zone})
endforeach()
