# Debug-help tests: the call stacks of this program, which has the provider beside it, and probes in
# folders of their own, each with another provider or none; also run under ThreadSanitizer.
qorcore_test_area(ErrorHandling/DebugHelp PROPERTIES LABELS threads)
set_target_properties(qorcore_tests_errorhandling_debughelp PROPERTIES
  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/debughelp)
qorcore_copy_debughelp(qorcore_tests_errorhandling_debughelp)

set(probes ${CMAKE_CURRENT_BINARY_DIR}/debughelp-probes)
qorcore_probe(qorcore_debughelp_probe SOURCES ${CMAKE_CURRENT_LIST_DIR}/probes/DebugHelpProbe.cpp)
set_target_properties(qorcore_debughelp_probe PROPERTIES OUTPUT_NAME debughelp_probe RUNTIME_OUTPUT_DIRECTORY ${probes}/none)
add_dependencies(qorcore_tests_errorhandling_debughelp qorcore_debughelp_probe qorcore_debughelp)
target_compile_definitions(qorcore_tests_errorhandling_debughelp PRIVATE DEBUGHELP_PROBES="${probes}")
qorcore_copy_debughelp(qorcore_debughelp_probe DESTINATION ${probes}/provider)

# The real provider and one stub provider per failure, each in its own folder with a copy of the probe.
foreach(folder provider nosymsetoptions syminitfails nostackwalk)
  add_custom_command(TARGET qorcore_debughelp_probe POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E make_directory ${probes}/${folder}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:qorcore_debughelp_probe> ${probes}/${folder}/)
endforeach()
foreach(stub nosymsetoptions syminitfails nostackwalk)
  set(target qorcore_stub_debughelp_${stub})
  add_library(${target} MODULE ${CMAKE_CURRENT_LIST_DIR}/stubs/StubProvider.cpp)
  set_target_properties(${target} PROPERTIES OUTPUT_NAME QorDebugHelp PREFIX lib LIBRARY_OUTPUT_DIRECTORY ${probes}/${stub})
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/src)
  target_compile_options(${target} PRIVATE ${QORCORE_WARNINGS})
  add_dependencies(qorcore_tests_errorhandling_debughelp ${target})
endforeach()
target_compile_definitions(qorcore_stub_debughelp_nosymsetoptions PRIVATE STUB_WITHOUT_SYMSETOPTIONS)
target_compile_definitions(qorcore_stub_debughelp_syminitfails PRIVATE STUB_SYMINITIALIZE_FAILS)

# Modules the call-stack tests load after the provider read the process's modules; the second one
# is loaded after the first is unloaded. No unique symbols, so that unloading them unmaps them.
foreach(source RaisingModule OtherRaisingModule)
  set(target qorcore_test_${source})
  add_library(${target} MODULE ${CMAKE_CURRENT_LIST_DIR}/module/${source}.cpp)
  set_target_properties(${target} PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/modules)
  target_link_libraries(${target} PRIVATE qorcore)
  target_compile_options(${target} PRIVATE ${QORCORE_WARNINGS} -fno-gnu-unique)
  add_dependencies(qorcore_tests_errorhandling_debughelp ${target})
endforeach()
target_compile_definitions(qorcore_tests_errorhandling_debughelp PRIVATE
  RAISING_MODULE="$<TARGET_FILE:qorcore_test_RaisingModule>"
  OTHER_RAISING_MODULE="$<TARGET_FILE:qorcore_test_OtherRaisingModule>")

# The frame whose variables the symbol tests enumerate, kept as compiled: no optimisation, full
# debug information.
set(symbol_fixture ${CMAKE_CURRENT_LIST_DIR}/fixture/SymbolFixture.cpp)
target_sources(qorcore_tests_errorhandling_debughelp PRIVATE ${symbol_fixture}
  ${CMAKE_CURRENT_LIST_DIR}/fixture/SymbolFixtureShape.cpp)
set_source_files_properties(${symbol_fixture} PROPERTIES COMPILE_OPTIONS "-O0;-g")
# Providers that walk through the real one beside the test program: one without the variable
# functions, one that records how the walk calls them.
foreach(variant plain recording)
  set(target qorcore_forwarding_debughelp_${variant})
  add_library(${target} MODULE ${CMAKE_CURRENT_LIST_DIR}/stubs/ForwardingProvider.cpp)
  set_target_properties(${target} PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/forwarding)
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/src)
  target_compile_options(${target} PRIVATE ${QORCORE_WARNINGS})
  target_link_libraries(${target} PRIVATE ${CMAKE_DL_LIBS})
  add_dependencies(qorcore_tests_errorhandling_debughelp ${target})
endforeach()
target_compile_definitions(qorcore_forwarding_debughelp_recording PRIVATE STUB_RECORDS_VARIABLE_CALLS)
target_compile_definitions(qorcore_tests_errorhandling_debughelp PRIVATE
  FORWARDING_PROVIDER="$<TARGET_FILE:qorcore_forwarding_debughelp_plain>"
  RECORDING_PROVIDER="$<TARGET_FILE:qorcore_forwarding_debughelp_recording>")
