# bench_errors runs beside the provider; bench_errors_noprovider, the same source, in a folder of
# its own where no provider is found.
qorcore_copy_debughelp(bench_errors)
add_executable(bench_errors_noprovider ${source})
target_link_libraries(bench_errors_noprovider PRIVATE qorcore benchmark::benchmark)
target_include_directories(bench_errors_noprovider PRIVATE ${PROJECT_SOURCE_DIR}/src)
target_compile_options(bench_errors_noprovider PRIVATE ${QORCORE_WARNINGS})
target_compile_definitions(bench_errors_noprovider PRIVATE QORCORE_BENCH_NO_PROVIDER)
set_target_properties(bench_errors_noprovider PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/noprovider)
