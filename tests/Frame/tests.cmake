# Frame tests, with the probe programs whose start-up, shut-down and exit they watch.
add_executable(qorcore_lifecycle_probe ${CMAKE_CURRENT_LIST_DIR}/probes/LifecycleProbe.cpp)
target_link_libraries(qorcore_lifecycle_probe PRIVATE qorcore)
target_include_directories(qorcore_lifecycle_probe PRIVATE ${PROJECT_SOURCE_DIR}/src)
add_executable(qorcore_dlopen_probe ${CMAKE_CURRENT_LIST_DIR}/probes/DlopenProbe.cpp)
target_link_libraries(qorcore_dlopen_probe PRIVATE ${CMAKE_DL_LIBS})

qorcore_test_area(Frame)
add_dependencies(qorcore_tests_frame qorcore_lifecycle_probe qorcore_dlopen_probe)
target_compile_definitions(qorcore_tests_frame PRIVATE
  LIFECYCLE_PROBE="$<TARGET_FILE:qorcore_lifecycle_probe>"
  DLOPEN_PROBE="$<TARGET_FILE:qorcore_dlopen_probe>"
  QORCORE_LIBRARY="$<TARGET_FILE:qorcore>")
