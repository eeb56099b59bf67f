// WholeRecords.h - whole records of the default log of chosen lengths, and the reading of their messages.
#pragma once

#include "Log/DefaultLogFiles.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace LogTest {

// The bytes of a filler record besides its message.
inline std::size_t FillerOverhead()
{
    return std::strlen("<LogEntry>\n  <Message>") + std::strlen("</Message>\n</LogEntry>\n") +
           std::strlen(DefaultLogFiles::sRECORD_END);
}

// A record of exactly `size` bytes (at least FillerOverhead() + 1), its message made of "x".
inline std::string FillerRecord(std::size_t size)
{
    return "<LogEntry>\n  <Message>" + std::string(size - FillerOverhead(), 'x') + "</Message>\n</LogEntry>\n" +
           DefaultLogFiles::sRECORD_END;
}

// Filler records of `length` bytes in all (0, or more than FillerOverhead()).
inline std::string WholeRecords(std::size_t length)
{
    constexpr std::size_t kSize = 4096;
    std::string records;
    while (length > 0) {
        const std::size_t size = length >= 2 * kSize ? kSize : length;
        records += FillerRecord(size);
        length -= size;
    }
    return records;
}

// The Message texts of the LogEntry children of the document's root, in order; nothing when the
// document does not parse.
inline std::optional<std::vector<std::string>> MessagesOf(xmlDocPtr document)
{
    if (document == nullptr) {
        return std::nullopt;
    }
    std::vector<std::string> messages;
    for (xmlNodePtr entry = xmlDocGetRootElement(document)->children; entry != nullptr; entry = entry->next) {
        for (xmlNodePtr child = entry->children; entry->type == XML_ELEMENT_NODE && child != nullptr; child = child->next) {
            if (child->type == XML_ELEMENT_NODE && xmlStrcmp(child->name, BAD_CAST "Message") == 0) {
                xmlChar* text = xmlNodeGetContent(child);
                messages.emplace_back(reinterpret_cast<const char*>(text));
                xmlFree(text);
            }
        }
    }
    xmlFreeDoc(document);
    return messages;
}

// The messages of "DefaultLog.xml" at `path`, read with its entries file.
inline std::optional<std::vector<std::string>> MessagesOfDocument(const std::string& path)
{
    return MessagesOf(xmlReadFile(path.c_str(), nullptr, XML_PARSE_NOENT | XML_PARSE_NONET));
}

// The messages of a text of records (the content of an entries or archive file), read as the
// content of a root element.
inline std::optional<std::vector<std::string>> MessagesOfRecords(const std::string& records)
{
    const std::string document = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Log>\n" + records + "</Log>\n";
    return MessagesOf(xmlReadMemory(document.data(), static_cast<int>(document.size()), "records.xml", nullptr, XML_PARSE_NONET));
}

} // namespace LogTest
