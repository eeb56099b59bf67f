# The bridges of the exported thread and readers-writer suites, one CTest entry each, and the tests
# of the suites' own parts. Each bridge runs under the runner's watchdog, whose limit is three times
# what the suite takes (doubled in the sanitizer builds); CTest's time-out is that limit plus 90 s,
# so the watchdog reports first. The thread-suite bridge shares a resource lock with the runner's
# whole run, which runs that suite too, so the two never compete for the cores. All are labelled
# "threads", so the ThreadSanitizer build runs them.
qorcore_test_area(ThreadSuites BUILD_ONLY)
set(selftest_dir ${PROJECT_SOURCE_DIR}/tools/qorcore-selftest)
target_sources(qorcore_tests_threadsuites PRIVATE ${selftest_dir}/Checks.cpp ${selftest_dir}/SuiteRunner.cpp
  ${selftest_dir}/Watchdog.cpp)
target_include_directories(qorcore_tests_threadsuites PRIVATE ${selftest_dir} ${CMAKE_CURRENT_LIST_DIR}/../AutoTest)

set(thread_suite_limit 240)
set(rwmutex_suite_limit 420)
if(QORCORE_SANITIZE)
  math(EXPR thread_suite_limit "${thread_suite_limit} * 2")
  math(EXPR rwmutex_suite_limit "${rwmutex_suite_limit} * 2")
endif()
math(EXPR thread_suite_timeout "${thread_suite_limit} + 90")
math(EXPR rwmutex_suite_timeout "${rwmutex_suite_limit} + 90")
target_compile_definitions(qorcore_tests_threadsuites PRIVATE THREAD_SUITE_LIMIT=${thread_suite_limit}
  RWMUTEX_SUITE_LIMIT=${rwmutex_suite_limit})

# The thread suite runs UnitTestProcess, which it finds beside the running program.
add_dependencies(qorcore_tests_threadsuites UnitTestProcess)
add_custom_command(TARGET qorcore_tests_threadsuites POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:UnitTestProcess> $<TARGET_FILE_DIR:qorcore_tests_threadsuites>)

gtest_discover_tests(qorcore_tests_threadsuites DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
  TEST_FILTER "ThreadSuiteBridge.*" PROPERTIES TIMEOUT ${thread_suite_timeout} LABELS threads
  RESOURCE_LOCK qorcore_thread_suite)
gtest_discover_tests(qorcore_tests_threadsuites DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
  TEST_FILTER "RWMutexSuiteBridge.*" PROPERTIES TIMEOUT ${rwmutex_suite_timeout} LABELS threads)
gtest_discover_tests(qorcore_tests_threadsuites DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
  TEST_FILTER "-ThreadSuiteBridge.*:RWMutexSuiteBridge.*" PROPERTIES TIMEOUT 300 LABELS threads)

# A run that blocks under the watchdog, in a program of its own.
qorcore_probe(qorcore_watchdog_probe SOURCES ${CMAKE_CURRENT_LIST_DIR}/probes/WatchdogProbe.cpp ${selftest_dir}/Watchdog.cpp
  ${selftest_dir}/Checks.cpp FOR qorcore_tests_threadsuites DEFINE WATCHDOG_PROBE)
target_include_directories(qorcore_watchdog_probe PRIVATE ${selftest_dir})
