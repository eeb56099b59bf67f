// WarningTests.cpp - warning limits, silenced counts and the records of warnings and errors.
#include "AlertTestSupport.h"
#include "Infrastructure/QorCore/AlertWarnings.h"
#include "Infrastructure/QorCore/Library.h"

using namespace AlertTest;

namespace {

// Each class is its own type because limits and counts are kept per type. The manager is one
// instance for the process, so what one test raises or limits is still there in the next;
// MutedWarning is used by two tests, the other warnings by one.
QOR_WARNING_CLASS(LimitedWarning, "Limited %1%");
QOR_WARNING_CLASS(NeverRaisedWarning, "Never raised");
QOR_WARNING_CLASS(MutedWarning, "Muted");
QOR_WARNING_CLASS(OftenWarning, "Often");
QOR_WARNING_CLASS(RarelyWarning, "Rarely");
QOR_ERROR_CLASS(RareError, IOError, AlertInfo::eERROR, "Rare");
QOR_ERROR_CLASS(OnlyHandledError, LogicError, AlertInfo::eERROR, "Only handled");

// Returns a pointer into `records`, or null if the class is not listed. The pointer is good only
// until the records are fetched again, so callers look the class up anew after each fetch.
const WarningRecord* Find(const AlertManager::WarningRecords& records, const std::string& readableClass)
{
    for (const WarningRecord& record : records) {
        if (record.GetClass() == readableClass) {
            return &record;
        }
    }
    return nullptr;
}

} // namespace

TEST(WarningLimits, LimitSilencesBeyondItAndResetOpensAgain)
{
    RegisteredListener listener;
    AlertManager& manager = *AlertManager::Instance();
    manager.SetMaxWarnings<LimitedWarning>(2, true);
    // With a limit of 2, the raises of 1 and 2 are broadcast and 3 is silenced, so the last
    // message the listener holds is "Limited 2".
    for (int i = 1; i <= 3; ++i) {
        Raise(LimitedWarning(i));
    }
    EXPECT_EQ(listener.warnings, 2);
    EXPECT_EQ(listener.warningMessage, "Limited 2");

    AlertManager::WarningRecords records;
    manager.GetRaisedWarningRecords(records);
    const WarningRecord* record = Find(records, ReadableTypeName(typeid(LimitedWarning)));
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->GetMaxWarnings(), 2u);
    EXPECT_EQ(record->GetWarningCount(), 2u);
    EXPECT_EQ(record->GetSilencedCount(), 1u);
    EXPECT_EQ(record->GetRaisedCount(), 2u) << "only broadcast warnings reach the manager";
    EXPECT_EQ(record->GetClass(), "class (anonymous namespace)::LimitedWarning");

    // The reset clears the warning count but not the silenced count: raise 4 is broadcast and
    // counted as 1, while the one silenced earlier stays on record.
    manager.ResetWarningCount<LimitedWarning>();
    Raise(LimitedWarning(4));
    EXPECT_EQ(listener.warningMessage, "Limited 4");
    manager.GetRaisedWarningRecords(records);
    record = Find(records, ReadableTypeName(typeid(LimitedWarning)));
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->GetWarningCount(), 1u);
    EXPECT_EQ(record->GetSilencedCount(), 1u);

    // Without a limit both raises get through, which makes 2 + 1 + 2 = 5 broadcasts since the
    // listener was made.
    manager.SetMaxWarnings<LimitedWarning>(AlertRecord::GetInfiniteWarnings(), true);
    Raise(LimitedWarning(5));
    Raise(LimitedWarning(6));
    EXPECT_EQ(listener.warnings, 5);
}

TEST(WarningLimits, WithoutCreateRecordAnUnknownTypeGetsNoRecord)
{
    AlertManager& manager = *AlertManager::Instance();
    // No record exists for this type yet and none may be created, so the limit of 5 is dropped and
    // all seven raises below are heard.
    manager.SetMaxWarnings<NeverRaisedWarning>(5, false);
    RegisteredListener listener;
    for (int i = 0; i < 7; ++i) {
        Raise(NeverRaisedWarning());
    }
    EXPECT_EQ(listener.warnings, 7) << "no limit was stored";
    // The first broadcast made the record without counting itself, so its count is 6; once the
    // record exists, a limit without createRecord applies to it.
    manager.SetMaxWarnings<NeverRaisedWarning>(7, false);
    // The count goes from 6 to 7 with the first raise, which is still heard; the second meets the
    // limit of 7 and is silenced. That gives 7 + 1 = 8 broadcasts, not 9.
    Raise(NeverRaisedWarning());
    Raise(NeverRaisedWarning());
    EXPECT_EQ(listener.warnings, 8);
}

TEST(WarningLimits, LimitZeroNeverReachesAListener)
{
    RegisteredListener listener;
    AlertManager& manager = *AlertManager::Instance();
    // Here the record is created together with its limit, so both raises are silenced from the
    // start and still counted as silenced.
    manager.SetMaxWarnings<MutedWarning>(0, true);
    Raise(MutedWarning());
    Raise(MutedWarning());
    EXPECT_EQ(listener.warnings, 0);
    AlertManager::WarningRecords records;
    manager.GetRaisedWarningRecords(records);
    // A record that exists but has had no broadcast is left out of the list, so null here does not
    // mean that the type has no record.
    EXPECT_EQ(Find(records, ReadableTypeName(typeid(MutedWarning))), nullptr) << "never raised to the manager";
    // The record made above is enough for the new limit to take hold, even with false. One raise
    // now passes, and the two silenced under the old limit remain in the silenced count.
    manager.SetMaxWarnings<MutedWarning>(1, false);
    Raise(MutedWarning());
    manager.GetRaisedWarningRecords(records);
    const WarningRecord* record = Find(records, ReadableTypeName(typeid(MutedWarning)));
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->GetSilencedCount(), 2u);
    EXPECT_EQ(record->GetWarningCount(), 1u);
}

TEST(AlertRecords, OrderedByCountThenClassName)
{
    // Three raises against one put OftenWarning ahead of RarelyWarning by count.
    for (int i = 0; i < 3; ++i) {
        Raise(OftenWarning());
    }
    Raise(RarelyWarning());
    // MutedWarning has to tie with RarelyWarning at a raised count of 1. After the previous test
    // its limit of 1 is used up, so this raise is silenced and adds nothing; run alone, this raise
    // is the one that counts.
    Raise(MutedWarning());
    AlertManager::WarningRecords warnings;
    const int count = AlertManager::Instance()->GetRaisedWarningRecords(warnings);
    EXPECT_EQ(count, static_cast<int>(warnings.size()));
    std::vector<std::string> names;
    for (const WarningRecord& record : warnings) {
        names.push_back(record.GetClass());
    }
    // A class that is not listed gets the position names.size(), one past the last valid index.
    const auto position = [&names](const std::type_info& type) {
        return std::find(names.begin(), names.end(), ReadableTypeName(type)) - names.begin();
    };
    // Both classes must be present before their order means anything, since an absent class would
    // compare as coming last.
    ASSERT_LT(position(typeid(OftenWarning)), count);
    ASSERT_LT(position(typeid(RarelyWarning)), count);
    EXPECT_LT(position(typeid(OftenWarning)), position(typeid(MutedWarning))) << "higher count first";
    EXPECT_LT(position(typeid(MutedWarning)), position(typeid(RarelyWarning))) << "equal counts by class name";
}

TEST(AlertRecords, ErrorRecordsListRaisedClassesWithSeverityAndCategory)
{
    // The same pointer is kept for the whole test because RemoveErrorHandler needs it at the end
    // to take the registration back out of the shared manager.
    const boost::shared_ptr<ErrorHandler> none(new TestHandler(false));
    AlertManager::Instance()->AddErrorHandler<OnlyHandledError>(none);
    // RareError is raised once and BasicError twice, so BasicError must be listed first. RareError
    // is used nowhere else in these tests, which lets its count be checked as exactly 1.
    EXPECT_TRUE(RaiseThrows(RareError(), false));
    EXPECT_TRUE(RaiseThrows(BasicError(), false));
    EXPECT_TRUE(RaiseThrows(BasicError(), false));
    AlertManager::ErrorRecords errors;
    AlertManager::Instance()->GetRaisedErrorRecords(errors);
    std::vector<std::string> names;
    for (const ErrorRecord& record : errors) {
        names.push_back(record.GetClass());
        // These checks are skipped silently if RareError is not listed; the comparison with
        // names.size() further down is what proves that it was.
        if (record.GetClass() == ReadableTypeName(typeid(RareError))) {
            EXPECT_EQ(record.GetCategory(), "I/O");
            EXPECT_EQ(record.GetSeverity(), "Error");
            EXPECT_EQ(record.GetRaisedCount(), 1u);
        }
    }
    const auto position = [&names](const std::type_info& type) {
        return std::find(names.begin(), names.end(), ReadableTypeName(type)) - names.begin();
    };
    EXPECT_LT(position(typeid(BasicError)), position(typeid(RareError)));
    EXPECT_LT(position(typeid(RareError)), static_cast<long>(names.size()));
    EXPECT_EQ(position(typeid(OnlyHandledError)), static_cast<long>(names.size()))
        << "a record made by a handler registration is not listed before a raise";
    AlertManager::Instance()->RemoveErrorHandler<OnlyHandledError>(none);
}

namespace {

QOR_ERROR_CLASS(ThrownAsItself, LogicError, AlertInfo::eERROR, "Own Throw");

// Throws `error` through its Throw; returns whether the exception caught was a plain Error.
bool ThrownAsPlainError(Error& error)
{
    // The handler catches by reference, so typeid gives the type of the thrown object itself. A
    // derived error copied as a plain Error yields true, one thrown with its full type yields
    // false.
    try {
        error.Throw();
    } catch (const Error& thrown) {
        return typeid(thrown) == typeid(Error);
    }
    return false;
}

} // namespace

TEST(ErrorSlicedOnThrowWarning, RaisedOnlyWhenAClassWithoutItsOwnThrowIsSliced)
{
    RegisteredListener listener;
    std::vector<std::string> slicedClasses;
    // Only ErrorSlicedOnThrow warnings are collected, by exact type, so that other alerts raised
    // along the way do not disturb the counts.
    listener.onEvent = [&](const char* kind, AlertInfo& alert) {
        if (std::string(kind) == "warning" && typeid(alert) == typeid(ErrorSlicedOnThrow)) {
            slicedClasses.push_back(alert.GetData(AlertInfo::sMESSAGE));
        }
    };
    // StartupError goes through the Throw() of Error, which copies just the Error part. The class
    // name is lost to the catcher, and the warning is where it is still reported.
    StartupError startup;
    EXPECT_TRUE(ThrownAsPlainError(startup));
    ASSERT_EQ(slicedClasses.size(), 1u);
    EXPECT_EQ(slicedClasses[0],
              ReadableTypeName(typeid(StartupError)) + " sliced to Qor::Core::Error in Error base class Throw() method");

    // Neither of these may add a warning: a plain Error loses nothing when it is copied as Error,
    // and ThrownAsItself is thrown with its own type. The count therefore stays at 1.
    Error plain;
    ThrownAsItself own;
    EXPECT_TRUE(ThrownAsPlainError(plain));
    EXPECT_FALSE(ThrownAsPlainError(own));
    EXPECT_EQ(slicedClasses.size(), 1u);
}
