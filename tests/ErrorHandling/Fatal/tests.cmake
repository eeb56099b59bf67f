# Fatal-error tests, with the probe program that dies of uncaught errors.
qorcore_test_area(ErrorHandling/Fatal)
qorcore_probe(qorcore_fatal_probe SOURCES ${CMAKE_CURRENT_LIST_DIR}/probes/FatalProbe.cpp
  FOR qorcore_tests_errorhandling_fatal DEFINE FATAL_PROBE)
