// XMLUtf8TextTests.cpp - text made UTF-8 for XML documents, and the names made of keys that are none.
#include "XML/XMLNames.h"
#include "XML/XMLUtf8Text.h"

#include <gtest/gtest.h>

#include <string>

using Qor::Core::IsXMLName;
using Qor::Core::ToXMLUtf8;

TEST(XMLUtf8Text, KeepsUtf8AndTakesOtherBytesAsLatin1)
{
    struct Case {
        std::string text;
        std::string written;
    } cases[] = {
        {"plain <text> & \t\r\n", "plain <text> & \t\r\n"},
        {"\x7F", "\x7F"},
        {"\xB5\xB1\xB0", "\xC2\xB5\xC2\xB1\xC2\xB0"},
        {"\x80\xFF", "\xC2\x80\xC3\xBF"},
        {"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF"},
        {"\xC3", "\xC3\x83"},                      // a lead byte at the end
        {"\xC3" "a", "\xC3\x83" "a"},              // a lead byte without its continuation
        {"\xE0\x80\x80", "\xC3\xA0\xC2\x80\xC2\x80"}, // overlong
        {"\xED\xBF\xBF", "\xC3\xAD\xC2\xBF\xC2\xBF"}, // a surrogate
        {"\xF8\x88\x80\x80\x80", "\xC3\xB8\xC2\x88\xC2\x80\xC2\x80\xC2\x80"},
        {std::string("\0\x01\x1F", 3), "???"},
        {"\xEF\xBF\xBE\xEF\xBF\xBF\xEF\xBF\xBD", "??\xEF\xBF\xBD"}, // U+FFFE and U+FFFF, then U+FFFD
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.written, ToXMLUtf8(c.text)) << c.text;
        EXPECT_EQ(c.written, ToXMLUtf8(c.written)) << "written again: " << c.written;
    }
}

TEST(XMLNames, NameCharactersOfTheFifthEdition)
{
    struct Case {
        std::string text;
        bool name;
    } cases[] = {
        {"a", true},           {":a", true},           {"_", true},       {"a-b.c9", true}, {"\xC3\x80", true},
        {"a\xC2\xB7", true},   {"\xF0\x90\x80\x80", true}, {"", false},   {"9", false},     {"-a", false},
        {".a", false},         {"a b", false},         {"\xC3\x97", false}, {"\xC2\xB7", false}, {"a\xEF\xBF\xBE", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.name, IsXMLName(c.text)) << c.text;
    }
}
