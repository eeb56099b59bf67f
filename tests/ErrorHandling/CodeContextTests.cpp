// CodeContextTests.cpp - code contexts, the qualified function name and failed assertions.
#include "Infrastructure/QorCore/Assert.h"
#include "Infrastructure/QorCore/CodeContext.h"
#include "Infrastructure/QorCore/XMLWriter.h"
#include "Platform/UpwardCalls.h"
#include "TestSupport/DebugCapture.h"
#include "TestSupport/SubstitutedProvider.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

using namespace Qor::Core;

// Builds code contexts and checks the items, variables and XML they hold, then the helpers around
// them. Items come from the constructor's arguments, from setters and from the published source of
// process facts, which two tests' worth of checks replace through scoped substitutes. Function
// names are derived from the compiler's signature text by a separate function tested on a table.
// The last tests pass contexts to the assertion report and read what arrives at the debugger
// output.
TEST(CodeContextItems, DefaultAndGivenPlaces)
{
    const CodeContext unknown;
    EXPECT_EQ(unknown.Get(CodeContext::sFILE), "Unknown");
    EXPECT_EQ(unknown.Get(CodeContext::sLINE), "Unknown");
    // Zero counts as a given line; the negative one below is treated as unknown.
    EXPECT_EQ(CodeContext("a.cpp", 0).Get(CodeContext::sLINE), "0");
    EXPECT_EQ(CodeContext("a.cpp", -5).Get(CodeContext::sLINE), "Unknown");

    const CodeContext bare("a.cpp", 12);
    for (const std::string* key : {&CodeContext::sBUILD_TIME, &CodeContext::sFUNCTION, &CodeContext::sSIGNATURE}) {
        // These items must be absent from the map, not present and empty; Get() hides that
        // difference by returning an empty text for a missing key.
        EXPECT_EQ(bare.GetContextInfo().count(*key), 0u) << *key;
    }
    EXPECT_EQ(bare.Get(CodeContext::sFUNCTION), "");
    EXPECT_FALSE(bare.HasVariableInfo());
}

TEST(CodeContextItems, SettersStreamAndReplace)
{
    CodeContext context;
    context.SetContextInfo("ExtraInfo", "TestExtraInfo");
    context.SetVariable("count", 3);
    context.SetVariable("count", 4.5);
    EXPECT_EQ(context.Get("ExtraInfo"), "TestExtraInfo");
    ASSERT_TRUE(context.HasVariableInfo());
    EXPECT_EQ(context.GetVariables().at("count"), "4.5");
    const CodeContext copy(context);
    // Changing the original after the copy shows that the two do not share their variables.
    context.SetVariable("count", 1);
    EXPECT_EQ(copy.GetVariables().at("count"), "4.5");
}

std::string XMLOf(const CodeContext& context)
{
    std::ostringstream out;
    XMLWriter writer;
    context.ToXML(writer, out);
    return out.str();
}

// Built from moved maps or from copies of them, a code context holds and writes the same.
TEST(CodeContextItems, MovedMapsGiveTheSameItemsAndXMLAsCopiedOnes)
{
    // The cases cover empty maps, characters that XML must escape, an empty line item, keys beyond
    // file and line, and a variable with neither name nor value.
    const struct {
        FieldMap items;
        FieldMap variables;
    } cases[] = {
        {{}, {}},
        {{{"File", "/src/a.cpp"}, {"Line", "12"}}, {}},
        {{{"File", "a<b>&\"c\"'.cpp"}, {"Line", ""}, {"FunctionName", "ns::f"}, {"Module", "m"}}, {{"x", "1"}}},
        {{{"File", "f.cpp"}, {"ThreadName", "worker"}, {"ProcessID", "77"}}, {{"s.a", "<1>"}, {"p[0]", "&"}, {"", ""}}},
    };
    for (const auto& c : cases) {
        const CodeContext copied(c.items, c.variables);
        // The maps are moved from local copies, because the case itself is still needed for the
        // comparisons.
        FieldMap items = c.items;
        FieldMap variables = c.variables;
        CodeContext moved(std::move(items), std::move(variables));
        EXPECT_EQ(c.items, moved.GetContextInfo());
        EXPECT_EQ(c.variables, moved.GetVariables());
        EXPECT_EQ(XMLOf(copied), XMLOf(moved));
        // This empties moved, so the checks on it have to come first. It shows that moving a whole
        // context keeps its content too.
        const CodeContext taken(std::move(moved));
        EXPECT_EQ(XMLOf(copied), XMLOf(taken));
    }
}

TEST(CodeContextItems, MacroNamesThisPlace)
{
    // The macro must stay exactly two lines above the line check, which computes its expectation
    // as __LINE__ - 2; a line inserted between them breaks the test.
    const CodeContext here = QOR_CODE_CONTEXT();
    EXPECT_NE(here.Get(CodeContext::sFILE).find("CodeContextTests.cpp"), std::string::npos);
    EXPECT_EQ(here.Get(CodeContext::sLINE), std::to_string(__LINE__ - 2));
    // GoogleTest turns each test into a class named suite_name_Test and its body into the method
    // TestBody.
    EXPECT_EQ(here.Get(CodeContext::sFUNCTION), "CodeContextItems_MacroNamesThisPlace_Test::TestBody");
    EXPECT_FALSE(here.Get(CodeContext::sBUILD_TIME).empty());
}

// The name is what remains without return type, parameters and trailing qualifiers. Spaces and
// commas inside template brackets must not split it, as in the std::map return type that precedes
// A::B::f. After the word operator, symbols such as < or () belong to the name, but Cooperator and
// operatorCount merely contain that word. A lambda, or a text in which no name is found, gives the
// fallback.
TEST(QualifiedFunctionNames, DerivedFromPrettyFunction)
{
    struct Case {
        const char* pretty;
        const char* expected;
    } cases[] = {
        {"void Qor::Core::Mutex::Lock(const Qor::Core::Elapse&)", "Qor::Core::Mutex::Lock"},
        {"void X::Lock(Qor::Core::Lock&)", "X::Lock"},
        {"Qor::Core::Lock::Lock(const Qor::Core::IMutex&, const Qor::Core::Elapse&)", "Qor::Core::Lock::Lock"},
        {"static std::map<int, std::pair<int, int> > A::B::f(int (*)(int)) const", "A::B::f"},
        {"T Space::f(T) [with T = int]", "Space::f"},
        {"const char* {anonymous}::Name() noexcept", "{anonymous}::Name"},
        {"main()::<lambda()>", "fallback"},
        {"void Qor::Cooperator::Run()", "Qor::Cooperator::Run"},
        {"int Operators::operatorCount() const", "Operators::operatorCount"},
        {"bool X::operator<(const X&) const", "X::operator<"},
        {"bool A<T>::operator==(const A<T>&) const [with T = int]", "A<T>::operator=="},
        {"int X::operator()(int)", "X::operator()"},
        {"Y* X::operator->()", "X::operator->"},
        {"X::operator bool() const", "X::operator bool"},
        {"static void* X::operator new(std::size_t)", "X::operator new"},
        {"std::ostream& operator<<(std::ostream&, const X&)", "operator<<"},
        {"X& X::operator>>=(int)", "X::operator>>="},
        {"garbage", "fallback"},
        {"(int)", "fallback"},
        {"void f()", "f"},
        {"int (* X::g(int))(int)", "(* X::g(int))"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(QualifiedFunctionName(c.pretty, "fallback"), c.expected) << c.pretty;
    }
}

namespace {

using Qor::Platform::ProcessFacts;
using Qor::Platform::ProcessFactsSource;
using FactsSubstitute = TestSupport::SubstitutedProvider<ProcessFactsSource>;

class FakeFacts : public ProcessFactsSource {
public:
    // Fills just two facts; the others stay empty and must not show up as items of the context.
    void Fill(ProcessFacts& facts) override
    {
        facts.processName = "probe";
        facts.threadId = "7";
    }
    void ProcessName(std::string& name) override { name = "probe"; }
};

const std::string* const kFactKeys[] = {&CodeContext::sPROCESS, &CodeContext::sPROCESS_ID,
                                        &CodeContext::sTHREAD,  &CodeContext::sTHREAD_ID,
                                        &CodeContext::sHOST,    &CodeContext::sOPERATING_SYSTEM};

} // namespace

TEST(CodeContextFacts, ComeFromThePublishedSourceAndOnlyWhenNotEmpty)
{
    FakeFacts source;
    std::unique_ptr<CodeContext> fake;
    // Held by pointer so that the contexts can be built while a substitute is in place and
    // examined after it is gone.
    std::unique_ptr<CodeContext> none;
    {
        const FactsSubstitute substitute(&source);
        EXPECT_NE(substitute.Previous(), nullptr);
        fake.reset(new CodeContext("a.cpp", 1));
        // Nested inside the first substitution: a null source now replaces the fake one. Both end
        // in reverse order at the closing brace, which brings back the source published before.
        const FactsSubstitute nothing(nullptr);
        none.reset(new CodeContext("a.cpp", 2));
    }
    const CodeContext real("a.cpp", 3);

    EXPECT_EQ(fake->Get(CodeContext::sPROCESS), "probe");
    EXPECT_EQ(fake->Get(CodeContext::sTHREAD_ID), "7");
    // File and line from the constructor plus process name and thread ID from the fake source make
    // 4.
    EXPECT_EQ(fake->GetContextInfo().size(), 4u);
    for (const std::string* key : kFactKeys) {
        EXPECT_EQ(none->GetContextInfo().count(*key), 0u) << *key;
    }
    EXPECT_NE(real.Get(CodeContext::sPROCESS), "probe");
    EXPECT_FALSE(real.Get(CodeContext::sPROCESS_ID).empty());
}

namespace {

// Collects what failed assertions send to the debugger output.
class AssertOutput : public testing::Test {
protected:
    std::string Text() const { return m_capture.Text(); }

private:
    // As a fixture member it is capturing before the test body starts and until after it ends.
    TestSupport::DebugCapture m_capture;
};

} // namespace

TEST_F(AssertOutput, AssertFailedSendsFileLineAndExpression)
{
    EXPECT_FALSE(AssertFailed("x > 0", CodeContext("a.cpp", 12)));
    EXPECT_EQ(Text(), "a.cpp(12): Failed Assertion(x > 0)\n");
}

TEST_F(AssertOutput, UnknownLineIsReportedAsZero)
{
    // Without a line argument the line item is the text "Unknown", which is no number, so the
    // report shows 0 to keep its file(line) form.
    AssertFailed("m_Mutex != 0", CodeContext("b.cpp"));
    EXPECT_EQ(Text(), "b.cpp(0): Failed Assertion(m_Mutex != 0)\n");
}

TEST_F(AssertOutput, AssertMacroReportsSourceTextOnlyWhenFalse)
{
    const int value = 3;
    // A true condition must produce no output at all, which the next check relies on the fresh
    // capture to show.
    QOR_ASSERT(value == 3);
    EXPECT_EQ(Text(), "");
    QOR_ASSERT(value % 2 == 0);
    // Path and line depend on where this file is built and edited, so only the rest is compared.
    // The report quotes the expression as written; the value 3, which makes it false, does not
    // appear.
    EXPECT_NE(Text().find("): Failed Assertion(value % 2 == 0)\n"), std::string::npos);
}
