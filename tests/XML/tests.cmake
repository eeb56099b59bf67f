# XML tests: writer, formatters, escaping, alert XML, and the probe program that raises alerts at unload.
qorcore_test_area(XML)
target_compile_definitions(qorcore_tests_xml PRIVATE QORCORE_XML_GOLDEN_DIR="${CMAKE_CURRENT_LIST_DIR}/golden")
qorcore_probe(qorcore_xml_probe SOURCES ${CMAKE_CURRENT_LIST_DIR}/probes/XMLProbe.cpp
  FOR qorcore_tests_xml DEFINE XML_PROBE)
