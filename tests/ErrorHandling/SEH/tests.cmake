# Structured-exception tests: faults provoked for real and thrown as errors, the adapter, and a probe
# whose faults take the unhandled-exception path. Throwing out of a signal handler is not supported
# under ThreadSanitizer, so these tests carry no "threads" label.
qorcore_test_area(ErrorHandling/SEH)
qorcore_probe(qorcore_fault_probe SOURCES ${CMAKE_CURRENT_LIST_DIR}/probes/FaultProbe.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FaultHelpers.cpp ${CMAKE_CURRENT_LIST_DIR}/FaultRecursion.cpp
  FOR qorcore_tests_errorhandling_seh DEFINE FAULT_PROBE)
target_include_directories(qorcore_fault_probe PRIVATE ${CMAKE_CURRENT_LIST_DIR})
qorcore_probe(qorcore_seh_unload_probe SOURCES ${CMAKE_CURRENT_LIST_DIR}/probes/UnloadProbe.cpp WITHOUT_LIBRARY
  LIBRARIES ${CMAKE_DL_LIBS} FOR qorcore_tests_errorhandling_seh DEFINE UNLOAD_PROBE)
target_compile_definitions(qorcore_tests_errorhandling_seh PRIVATE QORCORE_LIBRARY="$<TARGET_FILE:qorcore>")
