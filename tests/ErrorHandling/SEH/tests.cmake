# Structured-exception tests: faults provoked for real and thrown as errors, the adapter, minidumps,
# and a probe whose faults take the unhandled-exception path, one copy without the debug-help
# provider and one with it. Throwing out of a signal handler is not supported under
# ThreadSanitizer, so these tests carry no "threads" label.
qorcore_test_area(ErrorHandling/SEH)
set(probes ${CMAKE_CURRENT_BINARY_DIR}/seh-probes)
qorcore_probe(qorcore_fault_probe SOURCES ${CMAKE_CURRENT_LIST_DIR}/probes/FaultProbe.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FaultHelpers.cpp ${CMAKE_CURRENT_LIST_DIR}/FaultRecursion.cpp)
set_target_properties(qorcore_fault_probe PROPERTIES OUTPUT_NAME fault_probe RUNTIME_OUTPUT_DIRECTORY ${probes}/none)
target_include_directories(qorcore_fault_probe PRIVATE ${CMAKE_CURRENT_LIST_DIR})
add_custom_command(TARGET qorcore_fault_probe POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E make_directory ${probes}/provider
  COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:qorcore_fault_probe> ${probes}/provider/)
qorcore_copy_debughelp(qorcore_fault_probe DESTINATION ${probes}/provider)
add_dependencies(qorcore_tests_errorhandling_seh qorcore_fault_probe)
target_compile_definitions(qorcore_tests_errorhandling_seh PRIVATE SEH_PROBES="${probes}")
qorcore_probe(qorcore_seh_unload_probe SOURCES ${CMAKE_CURRENT_LIST_DIR}/probes/UnloadProbe.cpp WITHOUT_LIBRARY
  LIBRARIES ${CMAKE_DL_LIBS} FOR qorcore_tests_errorhandling_seh DEFINE UNLOAD_PROBE)
target_compile_definitions(qorcore_tests_errorhandling_seh PRIVATE QORCORE_LIBRARY="$<TARGET_FILE:qorcore>")
# The provider beside this program only, in a folder of its own.
set_target_properties(qorcore_tests_errorhandling_seh PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/seh)
qorcore_copy_debughelp(qorcore_tests_errorhandling_seh)
# Two modules the dump probe loads without calling them; it unloads the second before the dump.
foreach(name dump unloaded)
  string(TOUPPER ${name} macro)
  add_library(qorcore_seh_${name}_module MODULE ${CMAKE_CURRENT_LIST_DIR}/module/DumpModule.cpp)
  set_target_properties(qorcore_seh_${name}_module PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/seh-modules)
  add_dependencies(qorcore_fault_probe qorcore_seh_${name}_module)
  target_compile_definitions(qorcore_fault_probe PRIVATE ${macro}_MODULE="$<TARGET_FILE:qorcore_seh_${name}_module>")
  target_compile_definitions(qorcore_tests_errorhandling_seh PRIVATE ${macro}_MODULE="$<TARGET_FILE:qorcore_seh_${name}_module>")
endforeach()
