// ErrorTests.cpp - errors, their families, the error-class pattern and the nested-raise guard.
#include "Infrastructure/QorCore/Error.h"
#include "Infrastructure/QorCore/Library.h"

#include <gtest/gtest.h>

using namespace Qor::Core;

namespace {

// Pins down what an error carries and how it travels: its message, category, severity and
// inheritance chain, and which class arrives when it is cloned, thrown or raised. The classes made
// here give the pattern tests different bases and templates. The raise tests follow a raised flag
// that moves from copy to copy and a per-thread count of raised errors still alive. That count
// must be back at zero when a test ends, since the tests after it start from the same one.
QOR_ERROR_CLASS(TestPatternError, LogicError, AlertInfo::eCRITICAL, "value %1% and %2%");
QOR_ERROR_CLASS(DerivedPatternError, TestPatternError, AlertInfo::eERROR, "derived %1%");
QOR_ERROR_CLASS(BadUnitsParameter, InvalidParameter, AlertInfo::eERROR, "bad units %1%");
QOR_ERROR_CLASS(LateStartupError, StartupError, AlertInfo::eCRITICAL, "late %1%");

// Builds the text an inheritance entry should hold, base class first: "A" and "B" give "A=>B", and
// a single name gets no arrow.
std::string Chain(std::initializer_list<const char*> names)
{
    std::string chain;
    for (const char* name : names) {
        chain += (chain.empty() ? "" : "=>") + std::string(name);
    }
    return chain;
}

// Callers expect this to leave by an exception, so they put it in a try block and go on in the
// handler.
void Raise(Error&& error) { error.RaiseError(QOR_CODE_CONTEXT(), "Qor.Test", false); }

} // namespace

TEST(ErrorFamilies, CarryCategorySeverityAndInheritance)
{
    struct Case {
        // Held by value, so each derived error is sliced to Error. The checks therefore read
        // stored data, which has to survive the slicing, and not the dynamic type.
        Error error;
        const char* category;
        const char* typeName;
    } cases[] = {
        {LogicError("m"), "Logic", RawTypeName<LogicError>()},
        {OSError("m"), "OperatingSystem", RawTypeName<OSError>()},
        {IOError("m"), "I/O", RawTypeName<IOError>()},
        {HardwareError("m"), "Hardware", RawTypeName<HardwareError>()},
        {UnknownError("m"), "Unknown", RawTypeName<UnknownError>()},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.error.GetData(AlertInfo::sCATEGORY), c.category);
        EXPECT_EQ(c.error.GetData(AlertInfo::sMESSAGE), "m");
        EXPECT_STREQ(c.error.what(), "m");
        EXPECT_EQ(c.error.GetData(AlertInfo::sSEVERITY), "Error");
        EXPECT_EQ(c.error.GetData(Error::sINHERITANCE), Chain({RawTypeName<Error>(), c.typeName}));
    }
}

TEST(ErrorFamilies, EmptyMessageKeepsDefault)
{
    // An empty message does not replace the default text.
    EXPECT_EQ(LogicError("").GetData(AlertInfo::sMESSAGE), "No Message");
    EXPECT_EQ(Error().GetData(AlertInfo::sCATEGORY), "Unknown");
}

TEST(InvalidParameterError, DefaultAndStreamedValue)
{
    const InvalidParameter unknown;
    EXPECT_EQ(unknown.GetData(InvalidParameter::sNAME), "{Unknown}");
    EXPECT_EQ(unknown.GetData(InvalidParameter::sVALUE), "{Not Provided}");
    EXPECT_STREQ(unknown.what(), "Invalid Parameter: {Unknown} = {Not Provided}");

    // The value is a number here and is stored as text, so it reads back as "8".
    const InvalidParameter units("units", 8);
    EXPECT_STREQ(units.what(), "Invalid Parameter: units = 8");
    EXPECT_EQ(units.GetData(InvalidParameter::sVALUE), "8");
    EXPECT_EQ(units.GetData(Error::sINHERITANCE),
              Chain({RawTypeName<Error>(), RawTypeName<LogicError>(), RawTypeName<InvalidParameter>()}));
}

TEST(ErrorPattern, FormatsTemplateAndAppendsOwnType)
{
    const TestPatternError error(42, "x");
    EXPECT_STREQ(error.what(), "value 42 and x");
    EXPECT_EQ(error.GetSeverity(), AlertInfo::eCRITICAL);
    EXPECT_EQ(error.GetData(AlertInfo::sSEVERITY), "Critical");
    const DerivedPatternError derived(1.5);
    EXPECT_STREQ(derived.what(), "derived 1.5");
    // Every level of the hierarchy adds its own name after those of its bases, hence four entries
    // for a class derived from another pattern class.
    EXPECT_EQ(derived.GetData(Error::sINHERITANCE),
              Chain({RawTypeName<Error>(), RawTypeName<LogicError>(), RawTypeName<TestPatternError>(),
                     RawTypeName<DerivedPatternError>()}));
}

TEST(ErrorPattern, DerivesFromInvalidParameterAndStartupError)
{
    const struct Case {
        // Sliced as in the family test, so the message and chain must both live in the stored
        // data.
        Error error;
        const char* message;
        std::string inheritance;
    } cases[] = {
        {BadUnitsParameter(8), "bad units 8",
         Chain({RawTypeName<Error>(), RawTypeName<LogicError>(), RawTypeName<InvalidParameter>(),
                RawTypeName<BadUnitsParameter>()})},
        {LateStartupError("start"), "late start",
         Chain({RawTypeName<Error>(), RawTypeName<StartupError>(), RawTypeName<LateStartupError>()})},
        {StartupError(), "No Message", Chain({RawTypeName<Error>(), RawTypeName<StartupError>()})},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(c.error.what(), c.message);
        EXPECT_EQ(c.error.GetData(Error::sINHERITANCE), c.inheritance) << c.message;
    }
    EXPECT_THROW(BadUnitsParameter(1).Throw(), BadUnitsParameter);
    // Clone returns a pointer to the base, so this passes only if Throw is dispatched to the
    // derived class.
    EXPECT_THROW(LateStartupError(2).Clone()->Throw(), LateStartupError);
}

TEST(ErrorPattern, FormattingFailureStoresFallbackAndSkipsType)
{
    // The capture must begin before the constructor runs, because that is where the failure text
    // is written.
    testing::internal::CaptureStderr();
    // The template has two places and gets one argument. The error is still built, with a fallback
    // message, and its chain ends at LogicError because its own name is not added.
    const TestPatternError tooFew("only one");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Failed to construct alert due to exception!\n");
    EXPECT_STREQ(tooFew.what(), "Failed to construct alert message due to exception.");
    EXPECT_EQ(tooFew.GetData(Error::sINHERITANCE), Chain({RawTypeName<Error>(), RawTypeName<LogicError>()}));
}

TEST(ErrorPattern, CloneAndThrowKeepTheClass)
{
    TestPatternError error(1, 2);
    const boost::shared_ptr<Error> clone = error.Clone();
    ASSERT_TRUE(clone);
    // The pointer is to Error; typeid on the object itself gives the class that was really cloned.
    EXPECT_EQ(typeid(*clone), typeid(TestPatternError));
    EXPECT_STREQ(clone->what(), "value 1 and 2");
    EXPECT_THROW(clone->Throw(), TestPatternError);
    EXPECT_THROW(InvalidParameter("p").Throw(), InvalidParameter);
}

TEST(ErrorPattern, ClassWithoutOwnThrowIsThrownAsPlainError)
{
    StartupError startup;
    try {
        startup.Throw();
        FAIL() << "Throw returned";
    } catch (const Error& thrown) {
        // The handler would also catch a StartupError, so only the exact type shows that the
        // derived class was lost in the throw.
        EXPECT_EQ(typeid(thrown), typeid(Error));
    }
}

TEST(RaisedFlag, MovesWithEveryCopyAndAlertDataIsShared)
{
    try {
        // The handler below catches by reference, since a copy would already take the raised flag
        // away from the caught error.
        Raise(LogicError("shared"));
    } catch (LogicError& caught) {
        EXPECT_TRUE(caught.GetRaisedStatus());
        EXPECT_EQ(ThreadSpecificErrorRecursionCount::Get(), 1u);
        // Copying moves the flag: the new object has it and the source loses it. The clone below
        // takes it on from the copy in the same way.
        LogicError copy(caught);
        EXPECT_TRUE(copy.GetRaisedStatus());
        EXPECT_FALSE(caught.GetRaisedStatus());
        boost::shared_ptr<Error> kept = copy.Clone();
        EXPECT_TRUE(kept->GetRaisedStatus());
        EXPECT_FALSE(copy.GetRaisedStatus());
        // Set through the clone and read through the first error, as all copies refer to the same
        // data.
        kept->SetData("Extra", "seen by all");
        EXPECT_EQ(caught.GetData("Extra"), "seen by all");
        EXPECT_EQ(caught.GetData(AlertInfo::sLOG_NAME), "Qor.Test");
        ASSERT_TRUE(caught.GetUnwindStack());
        EXPECT_EQ(caught.GetUnwindStack()->size(), 1u);
        // The clone holds the flag by now, so destroying it ends the raise and the count drops to
        // zero while the caught error still exists.
        kept.reset();
        EXPECT_EQ(ThreadSpecificErrorRecursionCount::Get(), 0u);
    }
    EXPECT_EQ(ThreadSpecificErrorRecursionCount::Get(), 0u);
}

TEST(RaisedFlag, RaisingARaisedErrorThrowsAtOnce)
{
    try {
        Raise(LogicError("once"));
    } catch (LogicError& caught) {
        EXPECT_THROW(caught.RaiseError(QOR_CODE_CONTEXT(), "Qor.Test", false), LogicError);
        // The thrown copy took the raised flag and was handled when the check caught it.
        EXPECT_FALSE(caught.GetRaisedStatus());
        // Each of the two raises added an entry, although the second one threw at once.
        EXPECT_EQ(caught.GetUnwindStack()->size(), 2u);
        EXPECT_EQ(ThreadSpecificErrorRecursionCount::Get(), 0u);
    }
    EXPECT_EQ(ThreadSpecificErrorRecursionCount::Get(), 0u);
}

namespace {

// Raises the next error inside the handler of the one before, so the earlier errors stay alive and
// the count grows with each level. The recursion has no limit of its own: it ends when the guard
// throws a plain Error, which the LogicError handlers let through.
void RaiseNested(int level)
{
    try {
        Raise(LogicError(std::to_string(level)));
    } catch (LogicError&) {
        RaiseNested(level + 1);
    }
}

} // namespace

TEST(NestedRaiseGuard, TenthNestedRaiseThrowsFirstErrorAsPlainError)
{
    testing::internal::CaptureStderr();
    try {
        RaiseNested(0);
        FAIL() << "the guard did not fire";
    } catch (const Error& first) {
        EXPECT_EQ(typeid(first), typeid(Error));
        // The message is the level number, so "0" identifies the outermost error and not the one
        // that set off the guard.
        EXPECT_STREQ(first.what(), "0");
        EXPECT_EQ(ThreadSpecificErrorRecursionCount::Get(), 0u);
    }
    const std::string output = testing::internal::GetCapturedStderr();
    EXPECT_NE(output.find("Detected potential infinite error recursion, halting recursion and throwing original error"),
              std::string::npos);
    EXPECT_EQ(ThreadSpecificErrorRecursionCount::Get(), 0u);
}

TEST(NestedRaiseGuard, GuardStartsAgainAfterFiring)
{
    testing::internal::CaptureStderr();
    EXPECT_THROW(RaiseNested(0), Error);
    // The second round would behave differently if the first had left anything in the count.
    EXPECT_THROW(RaiseNested(0), Error);
    testing::internal::GetCapturedStderr();
    EXPECT_NO_THROW({
        try {
            // An ordinary raise must again give a LogicError. A plain Error from the guard would
            // escape the inner handler and fail the check around it.
            Raise(LogicError("fresh"));
        } catch (LogicError& e) {
            EXPECT_STREQ(e.what(), "fresh");
        }
    });
}
