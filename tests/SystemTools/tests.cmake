# System tool tests, with the probe program that is the second process of the process mutex tests
# and the library's UnitTestProcess helper; labelled "threads" so that CI also runs them under
# ThreadSanitizer.
qorcore_test_area(SystemTools PROPERTIES LABELS threads)
qorcore_probe(qorcore_processmutex_probe SOURCES ${CMAKE_CURRENT_LIST_DIR}/probes/ProcessMutexProbe.cpp
  FOR qorcore_tests_systemtools DEFINE PROCESS_MUTEX_PROBE)
add_dependencies(qorcore_tests_systemtools UnitTestProcess)
target_compile_definitions(qorcore_tests_systemtools PRIVATE UNIT_TEST_PROCESS="$<TARGET_FILE:UnitTestProcess>")
