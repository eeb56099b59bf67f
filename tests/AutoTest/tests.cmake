# Self-test framework tests and the bridge to the shipped suites: every test under UTC; the time
# suite again under each further zone; the temporary names again under a TMPDIR without its final
# separator. The runner runs whole in a working directory of its own, as the README's command does.
# The encryption suite leaves a password in the registry: the area's entries and the runner's
# whole run each have a store of the build tree (absolute, as the store requires), never the user's.
set(autotest_registry ${CMAKE_CURRENT_BINARY_DIR}/AutoTest-registry)
qorcore_test_area(AutoTest SUFFIX _UTC PROPERTIES ENVIRONMENT TZ=UTC
  ENVIRONMENT_MODIFICATION QORCORE_REGISTRY_DIR=set:${autotest_registry})
add_dependencies(qorcore_tests_autotest qorcore-selftest)
# The runner's report is also tested in-process, on suites made for it.
target_sources(qorcore_tests_autotest PRIVATE ${PROJECT_SOURCE_DIR}/tools/qorcore-selftest/Checks.cpp
  ${PROJECT_SOURCE_DIR}/tools/qorcore-selftest/SuiteRunner.cpp ${PROJECT_SOURCE_DIR}/tools/qorcore-selftest/Watchdog.cpp)
target_include_directories(qorcore_tests_autotest PRIVATE ${PROJECT_SOURCE_DIR}/tools/qorcore-selftest)
target_compile_definitions(qorcore_tests_autotest PRIVATE QORCORE_SELFTEST="$<TARGET_FILE:qorcore-selftest>")
foreach(zone Europe/Berlin America/New_York Asia/Kolkata)
  string(REPLACE "/" "_" suffix ${zone})
  gtest_discover_tests(qorcore_tests_autotest DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 TEST_SUFFIX _${suffix}
    TEST_FILTER "SelfTestSuite.QorTime" PROPERTIES TIMEOUT 300 ENVIRONMENT TZ=${zone})
endforeach()
set(autotest_tmpdir ${CMAKE_CURRENT_BINARY_DIR}/AutoTest-tmpdir)
file(MAKE_DIRECTORY ${autotest_tmpdir})
gtest_discover_tests(qorcore_tests_autotest DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 TEST_SUFFIX _TMPDIR
  TEST_FILTER "GetTempFileNameA.*" PROPERTIES TIMEOUT 300 ENVIRONMENT "TZ=UTC;TMPDIR=${autotest_tmpdir}")

# The whole run was planned at about 270 s (it took 196 s with all its suites on a loaded machine):
# its watchdog allows three times that (doubled in the sanitizer builds) and CTest 90 s more, so the
# watchdog reports first; a run past a third of the limit raises both by the same rule. It runs the thread suite, as that
# suite's bridge does: the two share a resource lock. The readers-writer suite's trace goes to a file.
# What the run leaves (the suites' files and temporary files) stays in its working directory.
set(selftest_work ${CMAKE_CURRENT_BINARY_DIR}/qorcore-selftest-work)
file(MAKE_DIRECTORY ${selftest_work} ${selftest_work}/tmp)
set(selftest_limit 810)
if(QORCORE_SANITIZE)
  math(EXPR selftest_limit "${selftest_limit} * 2")
endif()
math(EXPR selftest_timeout "${selftest_limit} + 90")
add_test(NAME qorcore-selftest COMMAND qorcore-selftest --watchdog ${selftest_limit} --trace ${selftest_work}/rwmutex-trace.txt
  WORKING_DIRECTORY ${selftest_work})
set_tests_properties(qorcore-selftest PROPERTIES TIMEOUT ${selftest_timeout}
  ENVIRONMENT "TZ=UTC;QORCORE_REGISTRY_DIR=${selftest_work}/registry;TMPDIR=${selftest_work}/tmp"
  RESOURCE_LOCK qorcore_thread_suite)

# The I/O suite runs writer threads: under ThreadSanitizer its bridge runs once more, labelled so.
if(QORCORE_SANITIZE STREQUAL "thread")
  gtest_discover_tests(qorcore_tests_autotest DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 TEST_SUFFIX _threads
    TEST_FILTER "SelfTestSuite.IO*" PROPERTIES TIMEOUT 300 LABELS threads ENVIRONMENT TZ=UTC)
endif()
