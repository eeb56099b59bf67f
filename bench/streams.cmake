# bench_streams compares the Base64 filters with OpenSSL's block coder when it is there (benchmark only).
find_package(OpenSSL QUIET)
if(OpenSSL_FOUND)
  target_link_libraries(bench_streams PRIVATE OpenSSL::Crypto)
  target_compile_definitions(bench_streams PRIVATE QORCORE_BENCH_OPENSSL)
endif()
