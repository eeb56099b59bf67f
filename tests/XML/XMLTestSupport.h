// XMLTestSupport.h - small helpers shared by the XML tests: golden files and element splitting.
#pragma once

#include "Infrastructure/QorCore/XMLFormatter.h"
#include "Infrastructure/QorCore/XMLWriter.h"
#include "TestSupport/Files.h"

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace XMLTest {

inline std::string Golden(const std::string& name)
{
    return TestSupport::ReadFile(std::string(QORCORE_XML_GOLDEN_DIR) + "/" + name);
}

// The top-level child elements of the one element that `xml` (compact, escaped content) holds.
inline std::vector<std::string> ChildElements(const std::string& xml)
{
    std::vector<std::string> children;
    const std::string::size_type open = xml.find('>');
    const std::string::size_type close = xml.rfind("</");
    if (open == std::string::npos || close == std::string::npos || close < open) {
        return children;
    }
    int depth = 0;
    std::string::size_type start = 0;
    for (std::string::size_type i = open + 1; i < close; ++i) {
        if (xml[i] != '<') {
            continue;
        }
        const std::string::size_type end = xml.find('>', i);
        const bool closing = xml[i + 1] == '/';
        const bool empty = xml[end - 1] == '/';
        if (!closing && depth == 0) {
            start = i;
        }
        depth += closing ? -1 : (empty ? 0 : 1);
        if (depth == 0) {
            children.push_back(xml.substr(start, end + 1 - start));
        }
        i = end;
    }
    return children;
}

inline std::vector<std::string> Sorted(std::vector<std::string> items)
{
    std::sort(items.begin(), items.end());
    return items;
}

// A writer over the compact formatter and the text it wrote.
struct CompactOutput {
    Qor::Core::XMLWriter writer{Qor::Core::XMLFormatter::CreateCompact()};
    std::ostringstream out;
};

// A writer over a new pretty-printing formatter and the text it wrote.
struct PrettyOutput {
    Qor::Core::XMLWriter writer;
    std::ostringstream out;
};

} // namespace XMLTest
