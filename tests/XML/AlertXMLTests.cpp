// AlertXMLTests.cpp - the XML forms of code contexts ("Context") and alerts.
#include "XMLTestSupport.h"

#include "Infrastructure/QorCore/AlertInfo.h"
#include "Infrastructure/QorCore/Error.h"
#include "Infrastructure/QorCore/Warning.h"

#include <gtest/gtest.h>

using Qor::Core::AlertInfo;
using Qor::Core::CodeContext;
using Qor::Core::FieldMap;
using XMLTest::ChildElements;
using XMLTest::CompactOutput;
using XMLTest::Sorted;

namespace {

// Writes the context through the compact writer into that writer's own stream and returns the
// text, so tests can compare exact strings without any layout in between.
std::string ContextXML(const CodeContext& context)
{
    CompactOutput c;
    context.ToXML(c.writer, c.out);
    return c.out.str();
}

// An empty circumstance adds no element: a default alert gives five children with "" and six with
// a text.
std::string AlertXML(const AlertInfo& alert, const std::string& circumstance)
{
    CompactOutput c;
    alert.ToXML(c.writer, c.out, circumstance);
    return c.out.str();
}

// compare() cuts the range to the length of the text, so a text shorter than the prefix is unequal
// instead of raising an exception.
bool StartsWith(const std::string& text, const std::string& prefix) { return text.compare(0, prefix.size(), prefix) == 0; }

} // namespace

TEST(CodeContextXML, DefaultContextHasUnknownFileAndLineAndNoVariables)
{
    const std::string xml = ContextXML(CodeContext());
    ASSERT_TRUE(StartsWith(xml, "<Context>")) << xml;
    const std::vector<std::string> children = ChildElements(xml);
    // Searches for the whole element instead of comparing the full list, so neither the position
    // nor further items of a default context matter.
    EXPECT_NE(children.end(), std::find(children.begin(), children.end(), "<File>Unknown</File>")) << xml;
    EXPECT_NE(children.end(), std::find(children.begin(), children.end(), "<Line>Unknown</Line>")) << xml;
    EXPECT_EQ(std::string::npos, xml.find("<Variables>")) << xml;
}

TEST(CodeContextXML, ItemsAreEscapedElementsNamedByTheirKeys)
{
    const CodeContext context(FieldMap{{"File", "a&b.cpp"}, {"Line", "7"}, {"FunctionName", "f<int>"}}, FieldMap());
    const std::string xml = ContextXML(context);
    // "</Context>" has 10 characters; the size check before substr() keeps the unsigned
    // subtraction from wrapping on a short text.
    EXPECT_TRUE(StartsWith(xml, "<Context>") && xml.size() > 10 && xml.substr(xml.size() - 10) == "</Context>") << xml;
    // Both sides are sorted because the order of the items is not part of what is checked.
    EXPECT_EQ(Sorted({"<File>a&amp;b.cpp</File>", "<Line>7</Line>", "<FunctionName>f&lt;int&gt;</FunctionName>"}),
              Sorted(ChildElements(xml)));
}

TEST(CodeContextXML, VariablesAreVarElementsWithNameAttributes)
{
    CodeContext context(FieldMap{{"File", "f.cpp"}}, FieldMap());
    context.SetVariable("count", 2);
    // The name goes into an attribute in double quotes, so its quote must become &quot;, while the
    // value is element text in which < becomes &lt;.
    context.SetVariable("q\"uote", "1<2");
    const std::vector<std::string> children = ChildElements(ContextXML(context));
    // Stops the test here, since children[0] and children[1] are indexed below.
    ASSERT_EQ(2u, children.size());
    EXPECT_EQ("<File>f.cpp</File>", children[0]);
    EXPECT_TRUE(StartsWith(children[1], "<Variables>")) << children[1];
    EXPECT_EQ(Sorted({"<Var name=\"count\">2</Var>", "<Var name=\"q&quot;uote\">1&lt;2</Var>"}),
              Sorted(ChildElements(children[1])));
}

TEST(AlertXML, DefaultAlertHasFiveItemsAndNoStacks)
{
    const AlertInfo alert;
    const std::string xml = AlertXML(alert, "");
    ASSERT_TRUE(StartsWith(xml, "<Alert>")) << xml;
    // The time differs from run to run, so the expected element is built from the alert's own
    // value. An empty one would break that: as LogName shows, an empty item is written as a single
    // <LogName/> tag, not as a pair.
    const std::string timeStamp = alert.GetData(AlertInfo::sTIME_STAMP);
    ASSERT_FALSE(timeStamp.empty());
    EXPECT_EQ(Sorted({"<Category>Unknown</Category>", "<LogName/>", "<Message>No Message</Message>",
                      "<Severity>Unknown</Severity>", "<TimeStamp>" + Qor::Core::XMLEscape(timeStamp) + "</TimeStamp>"}),
              Sorted(ChildElements(xml)));
}

TEST(AlertXML, CircumstanceComesFirst)
{
    const std::vector<std::string> children = ChildElements(AlertXML(AlertInfo(), "Raised <here>"));
    ASSERT_FALSE(children.empty());
    EXPECT_EQ("<Circumstance>Raised &lt;here&gt;</Circumstance>", children.front());
    // The five default items and the circumstance.
    EXPECT_EQ(6u, children.size());
}

TEST(AlertXML, StacksAreWrittenOnlyWhenTheyHoldContexts)
{
    const CodeContext frame(FieldMap{{"File", "frame.cpp"}}, FieldMap());
    // The given map replaces the default items, so only Message is written. The two lists are the
    // call stack and then the unwind stack.
    const AlertInfo emptyStacks(FieldMap{{"Message", "m"}}, {}, {});
    EXPECT_EQ("<Alert><Message>m</Message></Alert>", AlertXML(emptyStacks, ""));

    // One frame is enough for the CallStack element to appear, after the items; the unwind stack
    // is still empty and leaves no element.
    const AlertInfo withCallStack(FieldMap{{"Message", "m"}}, {frame}, {});
    EXPECT_EQ("<Alert><Message>m</Message><CallStack><Context><File>frame.cpp</File></Context></CallStack></Alert>",
              AlertXML(withCallStack, ""));
}

TEST(AlertXML, UnwindStackIsInPushOrder)
{
    AlertInfo alert(FieldMap{{"Message", "m"}}, {}, {});
    alert.PushContext(CodeContext(FieldMap{{"File", "first.cpp"}, {"Line", "1"}}, FieldMap()));
    alert.PushContext(CodeContext(FieldMap{{"File", "second.cpp"}, {"Line", "2"}}, FieldMap()));
    const std::vector<std::string> children = ChildElements(AlertXML(alert, ""));
    ASSERT_EQ(2u, children.size());
    // children[0] is the Message, children[1] the stack. The contexts are compared by index,
    // because their order is the point here; the items within each are sorted first.
    const std::vector<std::string> contexts = ChildElements(children[1]);
    ASSERT_EQ(2u, contexts.size()) << children[1];
    EXPECT_TRUE(StartsWith(children[1], "<UnwindStack>"));
    EXPECT_EQ(Sorted({"<File>first.cpp</File>", "<Line>1</Line>"}), Sorted(ChildElements(contexts[0])));
    EXPECT_EQ(Sorted({"<File>second.cpp</File>", "<Line>2</Line>"}), Sorted(ChildElements(contexts[1])));
}

TEST(AlertXML, ElementIsNamedByTheAlertKind)
{
    // Both objects arrive as a const AlertInfo&, so the element name has to come from the object
    // itself and not from the static type.
    EXPECT_TRUE(StartsWith(AlertXML(Qor::Core::LogicError("m"), ""), "<Error>"));
    EXPECT_TRUE(StartsWith(AlertXML(Qor::Core::Warning(), ""), "<Warning>"));
}

TEST(AlertXML, KeysThatAreNoNamesAreMadeNames)
{
    // A character that no name may hold becomes one underscore, per character and not per byte:
    // the two bytes of U+00D7 give a single one. A character that is valid only later in a name,
    // such as 1 or -, is kept and gets an underscore in front. An empty key becomes "_". The split
    // literals keep a following b or e from being read as part of the hex escape.
    struct Case {
        const char* key;
        const char* element;
    } cases[] = {
        {"bad key", "bad_key"}, {"x<y", "x_y"}, {"1abc", "_1abc"}, {"bad key<&", "bad_key__"},
        {"-x", "_-x"},          {" x", "_x"},   {"", "_"},          {"a\xC3\x97" "b", "a_b"}, // U+00D7
        // Names stay as they are.
        {"Message", "Message"}, {"_a.b-c:d9", "_a.b-c:d9"}, {"Gr\xC3\xB6\xC3\x9F" "e", "Gr\xC3\xB6\xC3\x9F" "e"},
    };
    for (const Case& c : cases) {
        const AlertInfo alert(FieldMap{{c.key, "v"}}, {}, {});
        EXPECT_EQ(std::string("<Alert><") + c.element + ">v</" + c.element + "></Alert>", AlertXML(alert, ""))
            << "key \"" << c.key << "\"";
    }
}
