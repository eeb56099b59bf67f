# Log tests, with the probe program that logs during the library's unload and after its shut-down.
add_executable(qorcore_log_probe ${CMAKE_CURRENT_LIST_DIR}/probes/LogProbe.cpp)
target_link_libraries(qorcore_log_probe PRIVATE qorcore)
target_include_directories(qorcore_log_probe PRIVATE ${PROJECT_SOURCE_DIR}/src)

qorcore_test_area(Log PROPERTIES LABELS threads)
add_dependencies(qorcore_tests_log qorcore_log_probe)
target_compile_definitions(qorcore_tests_log PRIVATE LOG_PROBE="$<TARGET_FILE:qorcore_log_probe>")
