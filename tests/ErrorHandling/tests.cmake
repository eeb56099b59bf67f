# Error handling tests: errors, warnings, the alert manager, its handlers and listeners, code contexts
# and cancellation; also run under ThreadSanitizer. The fatal-error path has a folder of its own.
qorcore_test_area(ErrorHandling PROPERTIES LABELS threads)
include(${CMAKE_CURRENT_LIST_DIR}/Fatal/tests.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/DebugHelp/tests.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/SEH/tests.cmake)
