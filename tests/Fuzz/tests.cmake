# The fuzz targets' shared start-up, in a test program of its own: the log handler it registers
# stays for the rest of the process.
qorcore_test_area(Fuzz)
target_sources(qorcore_tests_fuzz PRIVATE ${PROJECT_SOURCE_DIR}/fuzz/FuzzSupport.cpp)
target_include_directories(qorcore_tests_fuzz PRIVATE ${PROJECT_SOURCE_DIR}/fuzz)
