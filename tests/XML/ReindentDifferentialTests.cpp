// ReindentDifferentialTests.cpp - re-indented output over a generated corpus and the self-test
// documents, byte for byte as recorded from the formatter before its output path was rebuilt.
#include "ReindentCorpus.h"
#include "XMLTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>

using Qor::Core::XMLAttributeMap;
using Qor::Core::XMLFormatter;

namespace {

// Set to a file name, the test writes the digests of today's output there instead of checking.
constexpr char kRecordVariable[] = "QORCORE_RECORD_REINDENT_DIGESTS";
constexpr char kDigestFile[] = "ReindentCorpus.digests";

std::vector<std::string> Inputs()
{
    std::vector<std::string> inputs = XMLTest::ReindentCorpus::Make(20261228, 600);
    for (const char* name : {"SelfTestCompact.xml", "SelfTestPretty.xml"}) {
        const std::string document = XMLTest::Golden(name);
        inputs.push_back(document);
        for (const std::string& cut : XMLTest::ReindentCorpus::Truncations(document, 24)) {
            inputs.push_back(cut);
        }
    }
    return inputs;
}

// The markup re-indented three ways, each after a different layout state: on a new formatter, as
// a stream, and inside an open element after text, with more items written after it.
std::string Outputs(const std::string& markup)
{
    std::ostringstream out;
    XMLFormatter::CreatePrettyPrint()->FormatMarkup(out, markup);
    std::istringstream stream(markup);
    XMLFormatter::CreatePrettyPrint()->FormatMarkup(out, stream);
    const auto formatter = XMLFormatter::CreatePrettyPrint();
    XMLAttributeMap<std::string> attributes;
    attributes["at"] = "v";
    formatter->FormatStartTag(out, "outer", attributes, false);
    formatter->FormatText(out, "lead");
    formatter->FormatMarkup(out, markup);
    formatter->FormatText(out, "after");
    formatter->FormatStartTag(out, "next", attributes, true);
    formatter->FormatEndTag(out, "outer");
    return out.str();
}

std::string Digest(const std::string& text)
{
    std::uint64_t hash = 14695981039346656037ull;
    for (const char c : text) {
        hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    }
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
    return hex;
}

} // namespace

TEST(XMLReindentDifferential, OutputOfEveryInputIsAsRecorded)
{
    const std::vector<std::string> inputs = Inputs();
    std::string digests;
    for (const std::string& input : inputs) {
        digests += Digest(Outputs(input)) + "\n";
    }
    if (const char* record = std::getenv(kRecordVariable)) {
        TestSupport::WriteFile(record, digests);
        GTEST_SKIP() << "digests recorded in " << record;
    }
    std::istringstream recorded(XMLTest::Golden(kDigestFile));
    std::size_t index = 0;
    for (std::string line; std::getline(recorded, line); ++index) {
        ASSERT_LT(index, inputs.size()) << "more digests recorded than inputs";
        EXPECT_EQ(line, Digest(Outputs(inputs[index]))) << "input " << index << ":\n"
                                                        << inputs[index] << "\noutput:\n"
                                                        << Outputs(inputs[index]);
    }
    EXPECT_EQ(inputs.size(), index) << "fewer digests recorded than inputs";
}

namespace {

// Records the texts handed to FormatText.
class RecordingFormatter : public PrettyPrintFormatter {
public:
    using PrettyPrintFormatter::FormatText;
    void FormatText(std::ostream& out, const std::string& text) override
    {
        texts.push_back(text);
        PrettyPrintFormatter::FormatText(out, text);
    }

    std::vector<std::string> texts;
};

} // namespace

TEST(XMLReindentDifferential, TextsWithoutKeptReferencesGoThroughAnOverriddenFormatText)
{
    RecordingFormatter formatter;
    std::ostringstream out;
    formatter.FormatMarkup(out, "<a><b> plain &lt;text&gt; </b><c>kept &#65;</c><d>'quoted'</d></a>");
    EXPECT_EQ((std::vector<std::string>{"plain <text>", "'quoted'"}), formatter.texts);
    EXPECT_EQ("<a>\n  <b>plain &lt;text&gt;</b>\n  <c>kept &#65;</c>\n  <d>&apos;quoted&apos;</d>\n</a>\n", out.str());
}

namespace {

// Writes a mark of its own through the stream before each comment it lays out.
class MarkingFormatter : public PrettyPrintFormatter {
public:
    void FormatComment(std::ostream& out, const std::string& text, bool verbatim) override
    {
        out << "[mark]";
        PrettyPrintFormatter::FormatComment(out, text, verbatim);
    }
};

} // namespace

TEST(XMLReindentDifferential, WhatAnOverrideWritesThroughTheStreamStaysInItsPlace)
{
    MarkingFormatter formatter;
    std::ostringstream out;
    formatter.FormatMarkup(out, "<a><b>text</b><!-- c --><d/></a>");
    EXPECT_EQ("<a>\n  <b>text</b>\n[mark]\n  <!--  c  -->\n  <d/>\n</a>\n", out.str());
}
