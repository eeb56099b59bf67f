# bench_default_log compares the default entries file with spdlog's basic file sink (benchmark only).
find_package(spdlog REQUIRED)
target_link_libraries(bench_default_log PRIVATE spdlog::spdlog)
