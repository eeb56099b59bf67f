# Fatal-error tests, with the probe program that dies of uncaught errors.
add_executable(qorcore_fatal_probe ${CMAKE_CURRENT_LIST_DIR}/probes/FatalProbe.cpp)
target_link_libraries(qorcore_fatal_probe PRIVATE qorcore)
target_include_directories(qorcore_fatal_probe PRIVATE ${PROJECT_SOURCE_DIR}/src)
target_compile_options(qorcore_fatal_probe PRIVATE ${QORCORE_WARNINGS})

qorcore_test_area(Fatal)
add_dependencies(qorcore_tests_fatal qorcore_fatal_probe)
target_compile_definitions(qorcore_tests_fatal PRIVATE FATAL_PROBE="$<TARGET_FILE:qorcore_fatal_probe>")
