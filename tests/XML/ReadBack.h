// ReadBack.h - written XML read back by the project's parser and by libxml2.
#pragma once

#include "ParseTestSupport.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <string>
#include <vector>

namespace XMLTest {

// What a parser read from a document: whether it took the text as one, the comments inside the
// root element in order, and the texts of the root's CDATA sections joined.
struct Reading {
    bool document = false;
    std::vector<std::string> comments;
    std::string cdata;
};

inline Reading ReadWithProjectParser(const std::string& text)
{
    RecordingParser parser;
    Reading reading;
    reading.document = parser.Parse(text);
    for (const std::string& call : parser.calls) {
        if (call.compare(0, 8, "comment ") == 0) {
            reading.comments.push_back(call.substr(8));
        } else if (call.compare(0, 6, "cdata ") == 0) {
            reading.cdata += call.substr(6);
        }
    }
    return reading;
}

// libxml2 with nothing loaded from outside the text and its messages silenced.
inline Reading ReadWithLibXml2(const std::string& text)
{
    Reading reading;
    const xmlDocPtr document = xmlReadMemory(text.data(), static_cast<int>(text.size()), nullptr, nullptr,
                                             XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (document == nullptr) {
        return reading;
    }
    reading.document = true;
    for (xmlNodePtr node = xmlDocGetRootElement(document)->children; node != nullptr; node = node->next) {
        if (node->type == XML_COMMENT_NODE || node->type == XML_CDATA_SECTION_NODE) {
            const std::string content = node->content == nullptr ? "" : reinterpret_cast<const char*>(node->content);
            if (node->type == XML_COMMENT_NODE) {
                reading.comments.push_back(content);
            } else {
                reading.cdata += content;
            }
        }
    }
    xmlFreeDoc(document);
    return reading;
}

} // namespace XMLTest
