# Platform tests: the stand-ins of Windows objects and services, tested directly; labelled "threads"
# so that CI also runs them under ThreadSanitizer.
qorcore_test_area(Platform PROPERTIES LABELS threads)
# The process runner's child; it lies beside the test program, where the runner looks first.
qorcore_probe(qorcore_process_runner_probe SOURCES ${CMAKE_CURRENT_LIST_DIR}/probes/ProcessRunnerProbe.cpp
  FOR qorcore_tests_platform DEFINE PROCESS_RUNNER_PROBE)
