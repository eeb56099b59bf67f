# System tool tests: the process mutex with its probe program (the second process) and the library's
# UnitTestProcess helper; libraries, processes, modules and version information, with a module whose
# version note has only a German string table. Labelled "threads" so that CI also runs them under
# ThreadSanitizer.
qorcore_test_area(SystemTools PROPERTIES LABELS threads)
qorcore_probe(qorcore_processmutex_probe SOURCES ${CMAKE_CURRENT_LIST_DIR}/probes/ProcessMutexProbe.cpp
  FOR qorcore_tests_systemtools DEFINE PROCESS_MUTEX_PROBE)
add_dependencies(qorcore_tests_systemtools UnitTestProcess)
add_library(qorcore_test_version_module MODULE ${CMAKE_CURRENT_LIST_DIR}/module/VersionModule.cpp)
set_target_properties(qorcore_test_version_module PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/modules)
qorcore_version_note(qorcore_test_version_module TRANSLATIONS 04070000 STRINGS 04070000 ProductVersion 9.8.7)
add_dependencies(qorcore_tests_systemtools qorcore_test_version_module)
target_compile_definitions(qorcore_tests_systemtools PRIVATE
  UNIT_TEST_PROCESS="$<TARGET_FILE:UnitTestProcess>"
  VERSION_MODULE="$<TARGET_FILE:qorcore_test_version_module>"
  QORCORE_LIBRARY="$<TARGET_FILE:qorcore>"
  QORCORE_VERSION="${PROJECT_VERSION}")
