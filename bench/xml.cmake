# bench_xml compares the XML writer with libxml2's text writer and pugixml (benchmark only).
find_package(LibXml2 REQUIRED)
find_package(pugixml REQUIRED)
target_link_libraries(bench_xml PRIVATE LibXml2::LibXml2 pugixml::pugixml)
