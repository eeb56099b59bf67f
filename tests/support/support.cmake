# The test-support library, included as "TestSupport/...", the main of the test programs, the shared
# main of probe programs, the qorcore_probe() function, and the tests of the support library itself.
set(QORCORE_TEST_SUPPORT_DIR ${CMAKE_CURRENT_LIST_DIR})

add_library(qorcore_test_support STATIC
  ${QORCORE_TEST_SUPPORT_DIR}/TestSupport/ChildProcess.cpp
  ${QORCORE_TEST_SUPPORT_DIR}/TestSupport/DebugCapture.cpp
  ${QORCORE_TEST_SUPPORT_DIR}/TestSupport/ExpectRaised.cpp
  ${QORCORE_TEST_SUPPORT_DIR}/TestSupport/Files.cpp
  ${QORCORE_TEST_SUPPORT_DIR}/TestSupport/Formats.cpp
  ${QORCORE_TEST_SUPPORT_DIR}/TestSupport/LogRecorder.cpp
  ${QORCORE_TEST_SUPPORT_DIR}/TestSupport/NamedObjects.cpp
  ${QORCORE_TEST_SUPPORT_DIR}/TestSupport/Texts.cpp
  ${QORCORE_TEST_SUPPORT_DIR}/TestSupport/Watchdog.cpp)
target_link_libraries(qorcore_test_support PUBLIC qorcore GTest::gtest)
target_include_directories(qorcore_test_support PUBLIC ${QORCORE_TEST_SUPPORT_DIR} PRIVATE ${PROJECT_SOURCE_DIR}/src)
target_compile_options(qorcore_test_support PRIVATE ${QORCORE_WARNINGS})

# The main of every test program. Tests include the library's internal headers from src/.
add_library(qorcore_test_main STATIC ${QORCORE_TEST_SUPPORT_DIR}/TestMain.cpp)
target_link_libraries(qorcore_test_main PUBLIC qorcore qorcore_test_support GTest::gtest GTest::gmock)
target_include_directories(qorcore_test_main PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_compile_options(qorcore_test_main PUBLIC ${QORCORE_WARNINGS})

# Needs neither the library nor GoogleTest, so that a probe may load the library itself.
add_library(qorcore_probe_main STATIC ${QORCORE_TEST_SUPPORT_DIR}/TestSupport/ProbeMain.cpp)
target_include_directories(qorcore_probe_main PUBLIC ${QORCORE_TEST_SUPPORT_DIR})
target_compile_options(qorcore_probe_main PRIVATE ${QORCORE_WARNINGS})

# qorcore_probe(<target> SOURCES <file>... [FOR <test target> DEFINE <macro>] [WITHOUT_LIBRARY]
#               [LIBRARIES <library>...]):
# a probe program, which tests run as a child process: its sources define ProbeModeTable() for the
# shared probe main, and it is built with the warnings on, linked to the library and the support
# library (WITHOUT_LIBRARY: to neither, for a probe that loads the library itself) and to the
# LIBRARIES given. With FOR, the test target depends on the probe and gets its path as the macro.
function(qorcore_probe target)
  cmake_parse_arguments(ARG "WITHOUT_LIBRARY" "FOR;DEFINE" "SOURCES;LIBRARIES" ${ARGN})
  add_executable(${target} ${ARG_SOURCES})
  target_link_libraries(${target} PRIVATE qorcore_probe_main ${ARG_LIBRARIES})
  if(NOT ARG_WITHOUT_LIBRARY)
    target_link_libraries(${target} PRIVATE qorcore qorcore_test_support)
    target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/src)
  endif()
  target_compile_options(${target} PRIVATE ${QORCORE_WARNINGS})
  if(ARG_FOR)
    add_dependencies(${ARG_FOR} ${target})
    target_compile_definitions(${ARG_FOR} PRIVATE ${ARG_DEFINE}="$<TARGET_FILE:${target}>")
  endif()
endfunction()

qorcore_test_area(Support DIRECTORY ${QORCORE_TEST_SUPPORT_DIR}/tests PROPERTIES LABELS threads)
qorcore_probe(qorcore_support_probe SOURCES ${QORCORE_TEST_SUPPORT_DIR}/tests/probes/SupportProbe.cpp
  FOR qorcore_tests_support DEFINE SUPPORT_PROBE)
# The shared-memory check runs the probe too.
target_compile_definitions(qorcore_tests_support PRIVATE CHECK_SHM="${PROJECT_SOURCE_DIR}/scripts/check-shm")
