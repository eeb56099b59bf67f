// ListenerTests.cpp - how the alert manager tells its listeners: order, filters, once per raise,
// failing listeners and the nesting guard.
#include "AlertTestSupport.h"

#include "Infrastructure/QorCore/AlertWarnings.h"

using namespace AlertTest;

namespace {

// Tests how warnings, raised errors and handled errors are broadcast to alert listeners. A
// RegisteredListener counts what it hears and keeps the last messages; its onEvent callback runs
// before the counting, so a test can look at the manager's state or throw in the middle of a
// broadcast. Handling is announced when a raised error is finally destroyed, which is why many
// tests put errors in inner blocks. The manager and its counts are shared by the whole process, so
// tests compare differences or use their own classes.
QOR_WARNING_CLASS(ListenerTestWarning, "Listener test warning %1%");

// Looks the class up in the list the manager fills in; a class without a record counts as 0.
std::uint32_t RaisedCount(const std::string& readableClass)
{
    AlertManager::ErrorRecords records;
    AlertManager::Instance()->GetRaisedErrorRecords(records);
    for (const ErrorRecord& record : records) {
        if (record.GetClass() == readableClass) {
            return record.GetRaisedCount();
        }
    }
    return 0;
}

} // namespace

TEST(AlertListeners, NewestClientFirstThenTheManagerItself)
{
    std::vector<std::string> order;
    const std::string basic = ReadableTypeName(typeid(BasicError));
    // Other tests in the same process raise BasicError too, so only the growth from here on is
    // compared.
    const std::uint32_t before = RaisedCount(basic);
    RegisteredListener first, second;
    first.onEvent = [&](const char* kind, AlertInfo&) {
        if (std::string(kind) == "raised") {
            // Runs inside the broadcast. A difference of 0 shows that the manager has not yet
            // counted the raise while its clients are being told.
            order.push_back("first, counted " + std::to_string(RaisedCount(basic) - before));
        }
    };
    second.onEvent = [&](const char* kind, AlertInfo&) {
        if (std::string(kind) == "raised") {
            order.push_back("second, counted " + std::to_string(RaisedCount(basic) - before));
        }
    };
    EXPECT_TRUE(RaiseThrows(BasicError(), false));
    EXPECT_EQ(order, (std::vector<std::string>{"second, counted 0", "first, counted 0"}));
    EXPECT_EQ(RaisedCount(basic), before + 1);
}

TEST(AlertListeners, SeverityMaskAndDataFiltersDecideInterest)
{
    BasicWarning warning;
    BasicError error;
    BasicCriticalError critical;
    IOError io("disk");
    // The rows show bit 1 for warnings, 2 for errors and 4 for critical errors, so mask 6 refuses
    // a warning. Mask and filter must both pass: the I/O error matches its filter but is refused
    // under mask 1.
    const struct {
        std::uint32_t mask;
        const char* filterValue; // "Category" filter value; "" adds an empty filter, null none
        AlertInfo* alert;
        bool interested;
    } cases[] = {
        {7, nullptr, &warning, true},        {7, nullptr, &critical, true},     {2, nullptr, &warning, false},
        {2, nullptr, &error, true},          {2, nullptr, &critical, false},    {6, nullptr, &warning, false},
        {1, nullptr, &warning, true},        {4, nullptr, &critical, true},     {7, "I/O", &io, true},
        {7, "I/O", &error, false},           {7, "I/O", &warning, false},       {1, "I/O", &io, false},
    };
    for (const auto& item : cases) {
        CountingListener listener;
        listener.SetSeverityMask(item.mask);
        if (item.filterValue != nullptr) {
            listener.AddDataFilter(AlertInfo::sCATEGORY, item.filterValue);
        }
        EXPECT_EQ(listener.IsInterestedIn(*item.alert), item.interested)
            << "mask " << item.mask << " filter " << (item.filterValue ? item.filterValue : "none") << " alert "
            << item.alert->GetData(AlertInfo::sMESSAGE);
    }
}

TEST(AlertListeners, EmptyAndRemovedFiltersFilterNothing)
{
    CountingListener listener;
    BasicError error;
    listener.AddDataFilter(AlertInfo::sCATEGORY, "I/O");
    EXPECT_FALSE(listener.IsInterestedIn(error));
    listener.RemoveDataFilter(AlertInfo::sCATEGORY);
    EXPECT_TRUE(listener.IsInterestedIn(error));
    listener.AddDataFilter("Missing", "x");
    // A second filter under the same name replaces the first. Were "x" still in force, the error,
    // which has no such item, would be refused.
    listener.AddDataFilter("Missing", "");
    EXPECT_TRUE(listener.IsInterestedIn(error)) << "a missing item reads as the empty text";
}

TEST(AlertListeners, MaskedListenerIsSkippedByTheBroadcast)
{
    RegisteredListener errorsOnly;
    errorsOnly.SetSeverityMask(AlertInfo::eERROR);
    Raise(BasicWarning());
    EXPECT_TRUE(RaiseThrows(BasicCriticalError(), false));
    EXPECT_TRUE(RaiseThrows(BasicError(), false));
    EXPECT_EQ(errorsOnly.warnings, 0);
    EXPECT_EQ(errorsOnly.raised, 1);
    // The critical error's handling is masked as well; otherwise this would be 2.
    EXPECT_EQ(errorsOnly.handled, 1);
    EXPECT_EQ(errorsOnly.raisedMessage, "Basic Error");
}

// Handling may be announced only when no copy carrying the raised mark is left. The mark has to
// survive copying, assignment and cloning without being announced once per copy.
TEST(AlertListeners, OneRaisedAndOneHandledWhateverCopiesAreMade)
{
    RegisteredListener listener;
    boost::shared_ptr<Error> kept;
    try {
        BasicError().RaiseError(QOR_CODE_CONTEXT(), "Qor.Core.Tests.Alerts", false);
    } catch (BasicError& caught) {
        BasicError copy(caught);
        BasicError assigned;
        // The target was never raised itself; it gets the mark through the assignment.
        assigned = copy;
        kept = assigned.Clone();
        boost::shared_ptr<Error> second = kept->Clone();
        // Releases the first clone while the second lives on, which must not count as handling.
        kept = second;
        EXPECT_EQ(listener.handled, 0);
    }
    // The caught error and its local copies are destroyed by now, so only the kept clone remains.
    EXPECT_EQ(listener.raised, 1);
    EXPECT_EQ(listener.handled, 0) << "the kept clone holds the raised mark";
    kept.reset();
    EXPECT_EQ(listener.raised, 1);
    EXPECT_EQ(listener.handled, 1);
    EXPECT_EQ(listener.handledMessage, "Basic Error");
}

TEST(AlertListeners, RaisingARaisedErrorBroadcastsNoSecondRaise)
{
    RegisteredListener listener;
    try {
        BasicError().RaiseError(QOR_CODE_CONTEXT(), "Qor.Core.Tests.Alerts", false);
    } catch (BasicError& caught) {
        // Raising again still throws, but the error already carries the raised mark, so listeners
        // hear of one raise and, once everything has unwound, one handling.
        EXPECT_THROW(caught.RaiseError(QOR_CODE_CONTEXT(), "Qor.Core.Tests.Alerts", false), BasicError);
    }
    EXPECT_EQ(listener.raised, 1);
    EXPECT_EQ(listener.handled, 1);
}

TEST(AlertListeners, RemovedOrDestroyedListenerIsToldNothing)
{
    RegisteredListener stays;
    {
        RegisteredListener removed;
        AlertManager::Instance()->RemoveAlertListener(removed);
        RegisteredListener destroyed;
        Raise(BasicWarning());
        EXPECT_EQ(removed.warnings, 0);
        EXPECT_EQ(destroyed.warnings, 1);
    }
    // Both inner listeners are out of scope. Had destruction left one registered, these broadcasts
    // would call a dead object.
    Raise(BasicWarning());
    EXPECT_TRUE(RaiseThrows(BasicError(), false));
    EXPECT_EQ(stays.warnings, 2);
    EXPECT_EQ(stays.raised, 1);
}

TEST(AlertListeners, ThrowingListenerBecomesAWarningAndTheOthersAreStillTold)
{
    // Registered first and therefore told last, so it shows whether the broadcast goes on after
    // the thrower has failed.
    RegisteredListener later;
    RegisteredListener thrower;
    const struct {
        std::function<void()> toThrow;
        const char* text;
    } cases[] = {
        {[] { throw LogicError("listener failed"); }, "listener failed"},
        {[] { throw std::runtime_error("standard failure"); }, "standard failure"},
        {[] { throw 7; }, "Unknown Error"},
    };
    for (const auto& item : cases) {
        later.warningMessage.clear();
        thrower.onEvent = [&](const char* kind, AlertInfo&) {
            // Throws for the raise only. The warning that reports the failure reaches this
            // listener too, and throwing again would start another round.
            if (std::string(kind) == "raised") {
                item.toThrow();
            }
        };
        const int raisedBefore = later.raised;
        // The raiser still gets its own error, not the one thrown by the listener.
        EXPECT_TRUE(RaiseThrows(BasicError(), false));
        EXPECT_EQ(later.raised, raisedBefore + 1);
        EXPECT_EQ(later.warningMessage, std::string("Listener threw error during notification: ") + item.text);
    }
}

TEST(AlertListeners, ListenerThatAlwaysThrowsStopsAtTheNestingDepth)
{
    RegisteredListener thrower;
    // Each failure is reported by a warning that comes back to this same listener, which throws
    // again. The nesting guard has to end the chain, and the text then goes to standard error.
    thrower.onEvent = [](const char*, AlertInfo&) { throw std::runtime_error("always"); };
    testing::internal::CaptureStderr();
    Raise(ListenerTestWarning(1));
    const std::string output = testing::internal::GetCapturedStderr();
    EXPECT_EQ(thrower.warnings, 0) << "every call threw before counting";
    EXPECT_NE(output.find("Error in alert listener during alert notification"), std::string::npos) << output;

    thrower.onEvent = nullptr;
    Raise(ListenerTestWarning(2));
    EXPECT_EQ(thrower.warningMessage, "Listener test warning 2") << "the depth is back to 0";
}

// The thrower is the only listener this test adds, so each level of nesting makes one call: the
// first warning, then one for each failure report until the limit is reached.
TEST(AlertListeners, NestingDepthCountsEveryCallOfTheFailingListener)
{
    RegisteredListener thrower;
    int calls = 0;
    thrower.onEvent = [&calls](const char*, AlertInfo&) {
        ++calls;
        throw 1;
    };
    testing::internal::CaptureStderr();
    Raise(ListenerTestWarning(3));
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(calls, static_cast<int>(g_iMAX_ERROR_RECURSION_DEPTH));
}

// Acceptance by a handler does not itself announce handling. RaiseError returns with the error
// still marked as raised, and the announcement comes from its destruction at the end of the inner
// block.
TEST(AlertListeners, HandledInPlaceErrorAnnouncesHandlingWhenDestroyed)
{
    RegisteredListener listener;
    const boost::shared_ptr<TestHandler> handler(new TestHandler(true));
    AlertManager::Instance()->AddErrorHandler<BasicError>(handler);
    {
        BasicError error;
        error.RaiseError(QOR_CODE_CONTEXT(), "Qor.Core.Tests.Alerts", true);
        EXPECT_TRUE(error.GetRaisedStatus());
        EXPECT_EQ(listener.raised, 1);
        EXPECT_EQ(listener.handled, 0);
    }
    EXPECT_EQ(listener.handled, 1);
    AlertManager::Instance()->RemoveErrorHandler<BasicError>(handler);
}
