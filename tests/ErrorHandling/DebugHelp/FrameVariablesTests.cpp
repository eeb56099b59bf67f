// FrameVariablesTests.cpp - the variables the frames of a call stack carry, walked through the real
// provider over a frame built without optimisation.
#include "Infrastructure/QorCore/Error.h"
#include "Infrastructure/QorCore/MicrosoftDebugHelp.h"
#include "fixture/SymbolFixture.h"

#include <gtest/gtest.h>

#include <optional>

using namespace Qor::Core;

namespace {

// The variables of the first frame whose function name holds `function`.
std::optional<FieldMap> VariablesOf(const AlertInfo::ContextStack& stack, const std::string& function)
{
    // The name is matched as a part of the text, and frames without a function name are passed
    // over. The optional keeps a frame that was not found apart from one that has no variables.
    for (const CodeContext& frame : stack) {
        const FieldMap& items = frame.GetContextInfo();
        const auto name = items.find(CodeContext::sFUNCTION);
        if (name != items.end() && name->second.find(function) != std::string::npos) {
            return frame.GetVariables();
        }
    }
    return std::nullopt;
}

// Called from inside WithLocals, so the frame of that function is still on the stack while it is
// walked. The result goes out through `context`, which must point to a ContextStackPtr.
void CaptureStack(const SymbolFixture::Variable*, std::size_t, void* context)
{
    *static_cast<AlertInfo::ContextStackPtr*>(context) = MSWindows::DebugHelp::Instance()->CreateCallStack(100);
}

// The marker for a missing name differs from an empty value and makes a failed comparison easy to
// read.
std::string Text(const FieldMap& variables, const std::string& name)
{
    const auto found = variables.find(name);
    return found == variables.end() ? "<absent>" : found->second;
}

TEST(FrameVariables, StaticsOfAFrameAreShownWithTheirValuesAndExpansions)
{
    // Checked here because the callback dereferences the instance without a test of its own.
    ASSERT_TRUE(MSWindows::DebugHelp::Instance());
    AlertInfo::ContextStackPtr stack;
    SymbolFixture::WithLocals(&CaptureStack, &stack);
    ASSERT_TRUE(stack);
    const std::optional<FieldMap> variables = VariablesOf(*stack, "SymbolFixture::WithLocals");
    ASSERT_TRUE(variables.has_value());
    const struct {
        const char* name;
        const char* value;
    } shown[] = {
        {"answer", "42"},        {"flag", "true"},          {"ratio", "1.5"},    {"*p.x", "3"},
        {"*p.y", "4"},           {"a[0]", "0"},             {"a[9]", "9"},       {"one[0]", "7"},
        {"text", " \"abc\""},    {"count", "12"},           {"small", "7"},      {"precise", "2.25"},
        {"outer.middle.inner.deep", "5"}, {"outer.middle.level", "6"}, {"outer.values[0]", "1"},
        {"outer.values[2]", "3"}, {"outer.tail", "8"},      {"packet.size", "2"},
    };
    // Arrays are shown by their first and last elements: "a[0]" and "a[9]" are expected here,
    // "a[1]" is expected to be absent below. Members of nested structs appear under their full
    // path.
    for (const auto& entry : shown) {
        EXPECT_EQ(entry.value, Text(*variables, entry.name)) << entry.name;
    }
    // Addresses differ from run to run, so the test looks for the prefix. rfind with position 0
    // matches at the start of the text or not at all.
    EXPECT_EQ(0u, Text(*variables, "p").rfind("0x", 0)) << Text(*variables, "p");
    const std::string message = Text(*variables, "message");
    EXPECT_EQ(0u, message.rfind("0x", 0)) << message;
    // The last six characters are the space, the two quotes and the three letters that follow the
    // address.
    EXPECT_EQ(" \"abc\"", message.substr(message.size() - 6)) << message;
    // An array without elements (a zero count, a flexible array member) shows none.
    for (const char* absent : {"plain", "a[1]", "one[1]", "outer.flags", "perThread", "zero[0]", "packet.values[0]"}) {
        // Counts the entry itself, since a variable listed with an empty value would also be wrong
        // here.
        EXPECT_EQ(0u, variables->count(absent)) << absent << " = " << Text(*variables, absent);
    }
}

} // namespace
