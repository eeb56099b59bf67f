# bench_xml_parse compares the XML parser with expat, libxml2 and pugixml (benchmark only).
find_package(EXPAT REQUIRED)
find_package(LibXml2 REQUIRED)
find_package(pugixml REQUIRED)
target_link_libraries(bench_xml_parse PRIVATE EXPAT::EXPAT LibXml2::LibXml2 pugixml::pugixml)
