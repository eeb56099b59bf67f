# The log-queue benchmark runs beside spdlog's asynchronous logger when Debian's libspdlog-dev is
# installed; without it, only the library's own cases are built.
find_package(spdlog QUIET)
if(spdlog_FOUND)
  target_link_libraries(bench_logqueue PRIVATE spdlog::spdlog)
  target_compile_definitions(bench_logqueue PRIVATE QORCORE_HAVE_SPDLOG)
endif()
