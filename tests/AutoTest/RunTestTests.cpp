// Tests of QorTest::RunTest: stages, results, notifications and the summary rule.
#include "FrameworkProbes.h"

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>

using namespace FrameworkProbes;
using Qor::Core::Error;
using Qor::Core::LogicError;
using Result = Qor::Core::Test::Result;

namespace {

enum class Stage { eSETUP, eEXECUTE };

struct Thrower {
    const char* kind;
    std::function<void()> raise;
};

// The order matters: the cases below pick an entry by index, and the check for a kept error copy
// is "thrower < 2", so the two Error types must stay in front.
const Thrower kThrowers[] = {
    {"failure", [] { throw QorTest::Failure("s == t"); }},
    {"error", [] { throw LogicError("logic went wrong"); }},
    {"std::exception", [] { throw std::runtime_error("not an Error"); }},
    {"int", [] { throw 7; }},
};

} // namespace

// Puts one throwing callback into setup or execute and compares the single result that RunTest
// leaves. The stage decides what a Failure means: from execute it gives eFAILED, from setup
// eTEST_ERROR. An exception that is no Error loses its own text, so the runtime_error and the int
// both end as "Unknown exception", with "during setup" added for that stage.
TEST(RunTest, EachStageAndExceptionKindGivesItsResult)
{
    const struct {
        Stage stage;
        int thrower;
        Result::EType type;
        const char* text;
    } cases[] = {
        {Stage::eSETUP, 0, Result::eTEST_ERROR, "s == t"},
        {Stage::eSETUP, 1, Result::eTEST_ERROR, "logic went wrong"},
        {Stage::eSETUP, 2, Result::eTEST_ERROR, "Unknown exception during setup"},
        {Stage::eSETUP, 3, Result::eTEST_ERROR, "Unknown exception during setup"},
        {Stage::eEXECUTE, 0, Result::eFAILED, "s == t"},
        {Stage::eEXECUTE, 1, Result::eTEST_ERROR, "logic went wrong"},
        {Stage::eEXECUTE, 2, Result::eTEST_ERROR, "Unknown exception"},
        {Stage::eEXECUTE, 3, Result::eTEST_ERROR, "Unknown exception"},
    };
    for (const auto& c : cases) {
        const Thrower& thrower = kThrowers[c.thrower];
        SCOPED_TRACE(std::string(c.stage == Stage::eSETUP ? "setup " : "execute ") + thrower.kind);
        ScriptedTest test;
        (c.stage == Stage::eSETUP ? test.setup : test.execute) = thrower.raise;
        // The stale entry shows that RunTest replaces what the caller's vector held: appending
        // would leave two results and fail the size check.
        QorTest::Results results{Result("stale", Result::ePASSED, "")};
        EXPECT_EQ(test.RunTest(results), c.type);
        ASSERT_EQ(results.size(), 1u);
        EXPECT_EQ(results[0].GetTestName(), "scripted");
        EXPECT_EQ(results[0].GetType(), c.type);
        EXPECT_EQ(results[0].GetText(), c.text);
        // Only an Error leaves a copy of itself.
        EXPECT_EQ(results[0].GetFailure() != nullptr, c.thrower < 2);
        // A throw in setup skips execute, but teardown runs whichever stage threw.
        const std::vector<std::string> stages = c.stage == Stage::eSETUP
                                                    ? std::vector<std::string>{"setup", "teardown"}
                                                    : std::vector<std::string>{"setup", "execute", "teardown"};
        EXPECT_EQ(test.calls, stages);
    }
}

TEST(RunTest, APassingTestRecordsWhatExecuteReturns)
{
    ScriptedTest test;
    QorTest::Results results;
    EXPECT_EQ(test.RunTest(results), Result::ePASSED);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].GetType(), Result::ePASSED);
    EXPECT_EQ(results[0].GetText(), "ran");
    EXPECT_EQ(results[0].GetFailure(), nullptr);
}

namespace {

// The constructor argument fills %1%, so CriticalProbe("X") reads "probe X broke". Its severity
// differs from the eERROR of the other case below, so a copy that took a fixed severity would fail
// one of the two.
QOR_ERROR_CLASS(CriticalProbe, LogicError, Qor::Core::AlertInfo::eCRITICAL, "probe %1% broke");

// The places of an unwind stack as "file:line function".
std::vector<std::string> PlacesOf(const Qor::Core::AlertInfo::ContextStackPtr& stack)
{
    std::vector<std::string> places;
    // A null stack gives an empty list, the same as a stack without places, so callers that need
    // places must check for emptiness themselves.
    if (!stack) {
        return places;
    }
    for (const Qor::Core::CodeContext& place : *stack) {
        places.push_back(place.Get(Qor::Core::CodeContext::sFILE) + ":" + place.Get(Qor::Core::CodeContext::sLINE) +
                         " " + place.Get(Qor::Core::CodeContext::sFUNCTION));
    }
    return places;
}

} // namespace

// Raises each error for real, builds a Result from the caught object and compares the two. The
// copy keeps severity, data, log name and unwind places, but it is a plain Error and no longer
// counts as raised.
TEST(RunTest, AResultKeepsAPlainUnraisedCopyOfTheError)
{
    Qor::Core::InvalidParameter invalid("units", 8);
    CriticalProbe critical("X");
    const struct {
        Error* error;
        Qor::Core::AlertInfo::ESeverity severity;
        const char* text;
        std::string key;
        const char* value;
    } cases[] = {
        {&invalid, Qor::Core::AlertInfo::eERROR, "Invalid Parameter: units = 8", Qor::Core::InvalidParameter::sNAME,
         "units"},
        {&critical, Qor::Core::AlertInfo::eCRITICAL, "probe X broke", Qor::Core::AlertInfo::sCATEGORY,
         LogicError::sCATEGORY.c_str()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            c.error->RaiseError(QOR_CODE_CONTEXT(), "Qor.Test.Probe");
            // The checks all sit in the catch block, so without this line a RaiseError that
            // returned would let the case pass unchecked.
            ADD_FAILURE() << "not thrown";
        } catch (Error& caught) {
            const Result result("probe", caught);
            EXPECT_TRUE(caught.GetRaisedStatus());
            ASSERT_NE(result.GetFailure(), nullptr);
            const Error& copy = *result.GetFailure();
            // The copy is bound to a reference, so typeid looks at the object's dynamic type: the
            // derived class is gone, although its text and data remain.
            EXPECT_EQ(typeid(copy), typeid(Error));
            EXPECT_FALSE(copy.GetRaisedStatus());
            EXPECT_EQ(result.GetText(), c.text);
            EXPECT_EQ(copy.GetSeverity(), c.severity);
            EXPECT_EQ(copy.GetData(c.key), c.value);
            EXPECT_EQ(copy.GetData(Qor::Core::AlertInfo::sLOG_NAME), "Qor.Test.Probe");
            // Two empty stacks would compare equal, so the caught error must first be shown to
            // have places at all.
            ASSERT_FALSE(PlacesOf(caught.GetUnwindStack()).empty());
            EXPECT_EQ(PlacesOf(copy.GetUnwindStack()), PlacesOf(caught.GetUnwindStack()));
        }
    }
}

// The return value and the recorded result differ here: RunTest returns the summary eNO_RESULT,
// while the one recorded result is eNOT_RUN with no text.
TEST(RunTest, ADisabledTestIsNotRunButCompletesAndTearsDown)
{
    ScriptedTest test;
    RecordingListener listener;
    test.AddListener(listener);
    test.Enable(false);
    QorTest::Results results;
    EXPECT_EQ(test.RunTest(results), Result::eNO_RESULT);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].GetType(), Result::eNOT_RUN);
    EXPECT_EQ(results[0].GetText(), "");
    EXPECT_EQ(test.calls, std::vector<std::string>{"teardown"});
    // A run of an enabled test also sends 1 before setup and 2 before execute. Both are absent
    // here, and 3 and 4 still arrive.
    EXPECT_EQ(listener.heard, (std::vector<std::string>{"scripted:3", "scripted:4"}));
}

// The callbacks write into the listener's own list, so notifications and calls form one sequence
// and their interleaving can be compared. Notification 4 comes before TearDown, not after it.
TEST(RunTest, ListenersHearTheStagesInOrderAroundTheCalls)
{
    ScriptedTest test;
    RecordingListener listener;
    test.AddListener(listener);
    test.setup = [&] { listener.heard.push_back("Setup"); };
    test.execute = [&] { listener.heard.push_back("Execute"); };
    test.tearDown = [&] { listener.heard.push_back("TearDown"); };
    test.RunTest();
    EXPECT_EQ(listener.heard, (std::vector<std::string>{"scripted:1", "Setup", "scripted:2", "Execute", "scripted:3",
                                                        "scripted:4", "TearDown"}));
    test.RemoveListener(listener);
    // The list keeps growing across runs; cleared, it shows that the second run makes the three
    // calls and sends nothing to the removed listener.
    listener.heard.clear();
    test.RunTest();
    EXPECT_EQ(listener.heard, (std::vector<std::string>{"Setup", "Execute", "TearDown"}));
}

// An exception from tearDown comes too late to change the outcome: the failure from execute stays
// the single result, and the exception turns into one warning. Its message names the test and
// carries the error's text, or "Unknown exception" for a type that is no Error.
TEST(RunTest, AFailingTearDownKeepsTheResultsAndRaisesTheWarning)
{
    for (const bool isError : {true, false}) {
        ScriptedTest test("tidy");
        test.execute = [] { throw QorTest::Failure("x == 1"); };
        test.tearDown = [isError] {
            if (isError) {
                throw LogicError("cannot tidy");
            }
            throw std::runtime_error("not an Error");
        };
        // Created anew in each pass and before the run, so that the count of one warning belongs
        // to this run alone.
        AlertRecorder recorder;
        QorTest::Results results;
        EXPECT_EQ(test.RunTest(results), Result::eFAILED);
        ASSERT_EQ(results.size(), 1u);
        EXPECT_EQ(results[0].GetText(), "x == 1");
        EXPECT_EQ(test.GetResult(), Result::eFAILED);
        ASSERT_EQ(recorder.warnings.size(), 1u);
        EXPECT_EQ(recorder.warnings[0].message, std::string("Listener error occurred during notification for test tidy:\n") +
                                                    (isError ? "cannot tidy" : "Unknown exception"));
        EXPECT_EQ(recorder.warnings[0].logName, "Qor.Core.Test");
    }
}

TEST(RunTest, ASecondRunReplacesTheResults)
{
    ScriptedTest test;
    test.execute = [] { throw QorTest::Failure("first"); };
    EXPECT_EQ(test.RunTest(), Result::eFAILED);
    // An empty callback lets the probe pass, so the second run differs from the first in its
    // outcome.
    test.execute = nullptr;
    QorTest::Results results;
    EXPECT_EQ(test.RunTest(results), Result::ePASSED);
    // One result, not two: the failure of the first run is no longer held by the test.
    ASSERT_EQ(test.GetResults(results), 1);
    EXPECT_EQ(results[0].GetType(), Result::ePASSED);
}

namespace {

// Records the given results as its own, as a suite does.
class RecordingTest : public QorTest {
public:
    explicit RecordingTest(std::vector<Result> results) : QorTest("recording"), m_toRecord(std::move(results)) {}

protected:
    const Result Execute() const override
    {
        for (const Result& result : m_toRecord) {
            RecordResult(result);
        }
        // This return value is not recorded as a further result. The summary that RunTest returns
        // comes from the recorded ones, so an empty list gives no results and eNO_RESULT.
        return Result(GetName(), Result::eSUITE_RESULT, "");
    }

private:
    std::vector<Result> m_toRecord;
};

Result Of(Result::EType type, const std::string& name = "t") { return Result(name, type, ""); }

} // namespace

// Checks the summary for mixed results. The deciding result is also placed first or in the middle,
// so a rule that took the last one would fail: pass, fail, pass gives eFAILED, and pass, error,
// fail gives eTEST_ERROR. A test that was not run has no weight, so beside a pass the summary is
// ePASSED.
TEST(RunTest, ErrorOutranksFailureOutranksPass)
{
    const struct {
        std::vector<Result> results;
        Result::EType summary;
    } cases[] = {
        {{}, Result::eNO_RESULT},
        {{Of(Result::eNOT_RUN)}, Result::eNO_RESULT},
        {{Of(Result::eNOT_RUN), Of(Result::ePASSED)}, Result::ePASSED},
        {{Of(Result::ePASSED), Of(Result::eFAILED), Of(Result::ePASSED)}, Result::eFAILED},
        {{Of(Result::eFAILED), Of(Result::ePASSED)}, Result::eFAILED},
        {{Of(Result::ePASSED), Of(Result::eTEST_ERROR), Of(Result::eFAILED)}, Result::eTEST_ERROR},
        {{Of(Result::eFAILED), Of(Result::eTEST_ERROR)}, Result::eTEST_ERROR},
    };
    for (const auto& c : cases) {
        RecordingTest test(c.results);
        QorTest::Results results;
        EXPECT_EQ(test.RunTest(results), c.summary);
        EXPECT_EQ(results.size(), c.results.size());
    }
}

// Two results share the name "a", so three results must give three entries; a container with
// unique keys would hold two. The "old" entry put in beforehand must be gone.
TEST(RunTest, GetResultsIntoAMapKeepsOnlyTheCurrentResultsByName)
{
    RecordingTest test({Of(Result::ePASSED, "a"), Of(Result::eFAILED, "b"), Of(Result::eTEST_ERROR, "a")});
    test.RunTest();
    std::multimap<std::string, Result> byName{{"old", Of(Result::ePASSED, "old")}};
    EXPECT_EQ(test.GetResults(byName), 3);
    ASSERT_EQ(byName.size(), 3u);
    EXPECT_EQ(byName.count("old"), 0u);
    const auto a = byName.equal_range("a");
    ASSERT_EQ(std::distance(a.first, a.second), 2);
    // A multimap keeps entries with equal keys in the order of insertion, so the pass recorded
    // first comes before the error.
    EXPECT_EQ(a.first->second.GetType(), Result::ePASSED);
    EXPECT_EQ(std::next(a.first)->second.GetType(), Result::eTEST_ERROR);
}

TEST(TestFailure, IsALogicErrorWhoseMessageIsTheTextAndThatThrowsAsItself)
{
    // The text holds a percent sign and quotes to show that it is taken literally and not read as
    // a format like "probe %1% broke".
    QorTest::Failure failure("100% == \"x\"");
    EXPECT_STREQ(failure.what(), "100% == \"x\"");
    EXPECT_EQ(failure.GetSeverity(), Qor::Core::AlertInfo::eERROR);
    EXPECT_EQ(failure.GetData(Qor::Core::AlertInfo::sCATEGORY), Qor::Core::LogicError::sCATEGORY);
    const std::string inheritance = failure.GetData(Error::sINHERITANCE);
    const std::string own = Qor::Core::RawTypeName<QorTest::Failure>();
    // The inheritance data must end with the class's own raw name. Were it shorter than that name,
    // the subtraction would wrap and substr would throw, which fails the test as well.
    EXPECT_EQ(inheritance.substr(inheritance.size() - own.size()), own);
    const boost::shared_ptr<Error> clone = failure.Clone();
    ASSERT_NE(clone, nullptr);
    const Error& cloned = *clone;
    EXPECT_EQ(typeid(cloned), typeid(QorTest::Failure));
    // Throwing through the base pointer must give the derived type: a sliced Error would not match
    // the expected class.
    EXPECT_THROW(clone->Throw(), QorTest::Failure);
}
