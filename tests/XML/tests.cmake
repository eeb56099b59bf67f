# XML tests: writer, formatters, escaping, alert XML, grammar and parser, and the probe program that
# raises alerts and writes markup at unload. Parses run on two threads, so also under ThreadSanitizer.
qorcore_test_area(XML PROPERTIES LABELS threads)
target_compile_definitions(qorcore_tests_xml PRIVATE QORCORE_XML_GOLDEN_DIR="${CMAKE_CURRENT_LIST_DIR}/golden")
qorcore_probe(qorcore_xml_probe SOURCES ${CMAKE_CURRENT_LIST_DIR}/probes/XMLProbe.cpp
  FOR qorcore_tests_xml DEFINE XML_PROBE)
# Written markup is also read back by libxml2.
find_package(LibXml2 REQUIRED)
target_link_libraries(qorcore_tests_xml PRIVATE LibXml2::LibXml2)
