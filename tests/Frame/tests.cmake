# Frame tests, with the probe programs whose start-up, shut-down and exit they watch.
qorcore_test_area(Frame)
qorcore_probe(qorcore_lifecycle_probe SOURCES ${CMAKE_CURRENT_LIST_DIR}/probes/LifecycleProbe.cpp
  FOR qorcore_tests_frame DEFINE LIFECYCLE_PROBE)
qorcore_probe(qorcore_dlopen_probe SOURCES ${CMAKE_CURRENT_LIST_DIR}/probes/DlopenProbe.cpp WITHOUT_LIBRARY
  LIBRARIES ${CMAKE_DL_LIBS} FOR qorcore_tests_frame DEFINE DLOPEN_PROBE)
target_compile_definitions(qorcore_tests_frame PRIVATE QORCORE_LIBRARY="$<TARGET_FILE:qorcore>")
