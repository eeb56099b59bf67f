# XML tests: writer, formatters, escaping, alert XML, and the helper program that raises alerts at unload.
add_executable(xml_unload_alerts ${CMAKE_CURRENT_LIST_DIR}/helper/UnloadAlerts.cpp)
target_link_libraries(xml_unload_alerts PRIVATE qorcore)
target_include_directories(xml_unload_alerts PRIVATE ${PROJECT_SOURCE_DIR}/src)
target_compile_options(xml_unload_alerts PRIVATE ${QORCORE_WARNINGS})

qorcore_test_area(XML)
add_dependencies(qorcore_tests_xml xml_unload_alerts)
target_compile_definitions(qorcore_tests_xml PRIVATE
  QORCORE_XML_GOLDEN_DIR="${CMAKE_CURRENT_LIST_DIR}/golden"
  QORCORE_XML_UNLOAD_HELPER="$<TARGET_FILE:xml_unload_alerts>")
