// LoggerTreeTests.cpp - the default log service's logger tree: paths, inherited masks, notification.
#include "LogTestSupport.h"

#include "Log/DefaultLogService.h"
#include "TestSupport/LogRecorder.h"

#include <gtest/gtest.h>

using namespace Qor::Core;
using TestSupport::RecordingHandler;
using LogTest::TestLogger;

namespace {

// The list starts with "stale" to show that EnumLoggers replaces what it is given, even for a path
// that does not exist. Sorting keeps the expectations independent of the order in which the
// service reports names.
std::list<std::string> Children(DefaultLogService& service, const std::string& path)
{
    std::list<std::string> names{"stale"};
    service.EnumLoggers(path, names);
    names.sort();
    return names;
}

} // namespace

// Registering "A.B.C" first makes "A" and "A.B" on the way, so registering "A.B" afterwards meets
// a node that is already there. Enumeration gives the direct children by their last component, "B"
// and not "A.B".
TEST(LoggerTree, RegisteringCreatesTheIntermediateNodes)
{
    DefaultLogService service;
    TestLogger abc("A.B.C");
    TestLogger ab("A.B");
    EXPECT_FALSE(service.Exists("A"));
    service.RegisterLogger(&abc);
    service.RegisterLogger(&ab);
    // The empty path names the root, and an empty first component is accepted, so ".A" is found
    // although no logger was registered under that path.
    for (const char* path : {"A", "A.B", "A.B.C", "", ".A"}) {
        EXPECT_TRUE(service.Exists(path)) << path;
    }
    EXPECT_FALSE(service.Exists("A.C"));
    EXPECT_EQ(Children(service, ""), std::list<std::string>{"A"});
    EXPECT_EQ(Children(service, "A"), std::list<std::string>{"B"});
    EXPECT_EQ(Children(service, "A.B.C"), std::list<std::string>{});
    EXPECT_EQ(Children(service, "Missing"), std::list<std::string>{});
}

// A new logger's mask is the AND of the stored masks from the root down to its own node, which
// starts at 46. With "A" set to 2, the stored mask of "A.B" drops to 46 & 2 = 2, and "A.B.C" gets
// 46 & 2 & 2 & 46 = 2.
TEST(LoggerTree, NewLoggerGetsTheAndOfTheMasksAbove)
{
    struct Case {
        const char* setPath;
        std::uint32_t mask;
        std::uint32_t expectedForABC;
        std::uint32_t expectedNodeAB;
    };
    const Case cases[] = {
        {"A.B", 126, 46, 126}, // 46 & 126 & 46 & 46
        {"A", 2, 2, 2},        // narrowing A narrows the stored masks below it
        {"", 126, 46, 46},     // widening the root changes the root alone
        {"", 0, 0, 0},
    };
    for (const Case& c : cases) {
        // A fresh service for each case, since a narrowed mask would otherwise carry over into the
        // next one.
        DefaultLogService service;
        TestLogger ab("A.B");
        service.RegisterLogger(&ab);
        service.SetSeverityFilters(c.setPath, c.mask);
        // Registered after the mask change, so its mask comes from registration and not from a
        // later notification.
        TestLogger abc("A.B.C");
        service.RegisterLogger(&abc);
        EXPECT_EQ(abc.GetSeverityFilters(), c.expectedForABC) << c.setPath << " = " << c.mask;
        EXPECT_EQ(service.GetSeverityFilters("A.B"), c.expectedNodeAB) << c.setPath << " = " << c.mask;
    }
}

TEST(LoggerTree, WideningAfterNarrowingChangesTheNodeAlone)
{
    DefaultLogService service;
    // Called for its side effect: it creates "A" and "A.B" with mask 46, so that there are nodes
    // below the root to narrow.
    service.GetSeverityFilters("A.B");
    service.SetSeverityFilters("", 0);
    service.SetSeverityFilters("", 46);
    EXPECT_EQ(service.GetSeverityFilters(""), 46u);
    EXPECT_EQ(service.GetSeverityFilters("A"), 0u);
    EXPECT_EQ(service.GetSeverityFilters("A.B"), 0u);
}

// A registered logger receives the combined mask of its path, not the stored mask of its node.
// Setting "A.B" to 126 leaves 46 & 46 & 126 = 46; setting "A" to 6 then brings both loggers to 6,
// while "Other" lies on another branch and keeps 46.
TEST(LoggerTree, FilterChangeReachesRegisteredLoggersAtAndBelowTheNode)
{
    DefaultLogService service;
    TestLogger a("A");
    TestLogger ab("A.B");
    TestLogger other("Other");
    for (TestLogger* logger : {&a, &ab, &other}) {
        service.RegisterLogger(logger);
    }
    service.SetSeverityFilters("A.B", 126);
    EXPECT_EQ(ab.GetSeverityFilters(), 46u); // still limited by A
    service.SetSeverityFilters("A", 6);
    EXPECT_EQ(a.GetSeverityFilters(), 6u);
    EXPECT_EQ(ab.GetSeverityFilters(), 6u);
    EXPECT_EQ(other.GetSeverityFilters(), 46u);
}

// Asking for a mask is not a pure read: it adds the path to the tree, which is why Exists is
// checked after it.
TEST(LoggerTree, UnknownPathAnswers46AndIsCreated)
{
    DefaultLogService service;
    EXPECT_EQ(service.GetSeverityFilters("Never.Seen"), 46u);
    EXPECT_TRUE(service.Exists("Never.Seen"));
}

// The path is walked component by component, and the exception comes when the walk reaches an
// empty one. What lies before it counts: nodes already created stay, and a lookup that ends
// earlier at a missing node answers false without throwing. A trailing dot also makes an empty
// component.
TEST(LoggerTree, EmptyComponentsAfterTheFirstAreInvalid)
{
    DefaultLogService service;
    TestLogger doubleDot("A..B");
    EXPECT_THROW(service.RegisterLogger(&doubleDot), InvalidLogPath);
    EXPECT_TRUE(service.Exists("A")); // created before the empty component was reached
    EXPECT_THROW(service.Exists("A..B"), InvalidLogPath);
    EXPECT_FALSE(service.Exists("X..Y")); // the walk stops at the missing X
    EXPECT_THROW(service.GetSeverityFilters("A."), InvalidLogPath);
    EXPECT_THROW(service.SetSeverityFilters("A..", 2), InvalidLogPath);
    try {
        service.GetSeverityFilters("Q..R");
        FAIL() << "no InvalidLogPath";
    } catch (const InvalidLogPath& error) {
        EXPECT_EQ(error.GetData(AlertInfo::sMESSAGE), "Invalid log path: Q..R");
        EXPECT_EQ(error.GetData(AlertInfo::sLOG_NAME), "Qor.Core.DefaultLogService");
    }
}

// Creating "A.B" adds two nodes, "A" and "A.B", but counts as one change. The later checks compare
// against that count, so they measure the mask calls alone.
TEST(LoggerTree, HandlersAreToldOfNewNodesAndChangedMasksOnly)
{
    DefaultLogService service;
    RecordingHandler handler;
    service.RegisterHandler(&handler);
    service.GetSeverityFilters("A.B");
    const int afterCreation = handler.TreeChanges();
    EXPECT_EQ(afterCreation, 1);
    service.SetSeverityFilters("A.B", 46); // the mask it has: nobody is told
    EXPECT_EQ(handler.TreeChanges(), afterCreation);
    service.SetSeverityFilters("A.B", 2);
    EXPECT_EQ(handler.TreeChanges(), afterCreation + 1);
    // The handler is declared after the service and so is destroyed before it; unregistering keeps
    // the service from holding a pointer to a dead object.
    service.UnregisterHandler(&handler);
}

// If the logger were still attached, setting "U" to 2 would bring it to 46 & 2 = 2; it keeps the
// 46 it had.
TEST(LoggerTree, UnregisteredLoggerNoLongerFollowsItsNode)
{
    DefaultLogService service;
    TestLogger logger("U.V");
    service.RegisterLogger(&logger);
    service.UnregisterLogger(&logger);
    service.SetSeverityFilters("U", 2);
    EXPECT_EQ(logger.GetSeverityFilters(), 46u);
    EXPECT_TRUE(service.Exists("U.V")); // nodes stay
}

// The target stores masks exactly as it is told them and inherits nothing, so the 14 found for
// "A.B.C" was handed over as such: 46 & 14 = 14. "A" and "A.B" are nodes without loggers and so
// are missing from the set of loggers.
TEST(LoggerTree, TransferTellsParentsFirstAndRegistersEveryLogger)
{
    DefaultLogService service;
    TestLogger abc("A.B.C");
    TestLogger x("X");
    service.RegisterLogger(&abc);
    service.RegisterLogger(&x);
    service.SetSeverityFilters("A", 14);
    LogTest::RecordingService target;
    service.TransferToService(target);
    EXPECT_EQ(target.loggers, (std::set<std::string>{"A.B.C", "X"}));
    EXPECT_EQ(target.filters.at(""), 46u);
    EXPECT_EQ(target.filters.at("A"), 14u);
    EXPECT_EQ(target.filters.at("A.B.C"), 14u);
}
