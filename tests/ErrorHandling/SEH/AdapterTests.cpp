// AdapterTests.cpp - the adapter's count and restore, the error texts, and the unhandled path.
#include "Infrastructure/QorCore/SEHAdapter.h"
#include "Infrastructure/QorCore/SEHError.h"
#include "Infrastructure/QorCore/UnhandledExceptionFilter.h"
#include "Infrastructure/QorCore/WindowsErrorMessage.h"
#include "Platform/FaultHooks.h"
#include "TestSupport/ChildProcess.h"
#include "TestSupport/Files.h"
#include "TestSupport/Texts.h"

#include <gtest/gtest.h>

namespace Platform = Qor::Platform;
using TestSupport::Contains;

namespace {

// Takes the adapter down to 0 and below and back; every step but 0→1 and 1→0 changes nothing.
TEST(SEHAdapter, CountIsSignedAndOnlyItsEndsInstallAndRestore)
{
    MSWindows::SEHAdapter& adapter = MSWindows::SEHAdapter::Instance();
    // Other users in the process may already hold the adapter, so the count on entry is kept and
    // brought back at the end.
    const std::int32_t users = adapter.GetUseCount();
    ASSERT_GE(users, 1);
    EXPECT_EQ(&QorUnhandledExceptionFilter, Platform::CurrentUnhandledExceptionFilter());

    // One Shutdown per user takes the count to exactly 0. With 3 users the count goes 2, 1, 0, and
    // the last call is the one that restores.
    for (std::int32_t i = 0; i < users; ++i) {
        adapter.Shutdown();
    }
    EXPECT_EQ(0, adapter.GetUseCount());
    EXPECT_EQ(nullptr, Platform::CurrentUnhandledExceptionFilter());
    EXPECT_EQ(nullptr, Platform::CurrentSETranslator());
    // SetErrorMode returns the mode it replaces, so passing 0 reads the restored mode and leaves
    // it at 0.
    EXPECT_EQ(0u, Platform::SetErrorMode(0));
    adapter.Shutdown();
    EXPECT_EQ(-1, adapter.GetUseCount());
    // From -1 this Initialize only reaches 0, so it must install nothing. An adapter that
    // installed on every call would fail the filter check below.
    adapter.Initialize();
    EXPECT_EQ(0, adapter.GetUseCount());
    EXPECT_EQ(nullptr, Platform::CurrentUnhandledExceptionFilter());

    adapter.Initialize();
    EXPECT_EQ(1, adapter.GetUseCount());
    EXPECT_EQ(&QorUnhandledExceptionFilter, Platform::CurrentUnhandledExceptionFilter());
    EXPECT_EQ(&MSWindows::SEH_To_QOR_Translator, Platform::CurrentSETranslator());
    // Setting the expected value again reads the mode without changing it for the tests that
    // follow.
    EXPECT_EQ(0x8007u, Platform::SetErrorMode(0x8007));
    // Starts at 1 because the Initialize above already counts as one user. With 3 users, two more
    // calls are due.
    for (std::int32_t i = 1; i < users; ++i) {
        adapter.Initialize();
    }
    EXPECT_EQ(users, adapter.GetUseCount());
}

TEST(WindowsErrorMessage, SystemTextEndsWithALineBreakAndUnknownCodesSaySo)
{
    // The line break belongs to the system's text; the fallback text for an unknown code has none.
    EXPECT_EQ("No such file or directory\n", MSWindows::GetWindowsErrorMessage(2));
    EXPECT_EQ("Failed to retrieve error message for code 999999.", MSWindows::GetWindowsErrorMessage(999999));
}

TEST(UnhandledFault, OnAThreadWithoutTranslatorEndsInTheFatalPath)
{
    const TestSupport::TemporaryDirectory directory;
    // The fault ends the process it happens in, so it runs in a child. The child's error output is
    // merged into result.out, where the checks below look for the warning.
    const TestSupport::ChildResult result = TestSupport::ChildProcess({std::string(SEH_PROBES) + "/none/fault_probe", "unhandled"})
                                                .WorkingDirectory(directory.Path().string())
                                                .ErrorIntoOutput()
                                                .Run();
    EXPECT_TRUE(result.Exited(255)) << result;
    EXPECT_TRUE(Contains(result.out, "warning: [Qor.Core.QorUnhandledExceptionFilter] No dbghelp.dll available to "
                                     "generate CrashMiniDump.dmp\n"))
        << result;
    EXPECT_TRUE(Contains(result.out, "Fatal unhandled error")) << result;
    // This text would mean that the probe ran on past the fault.
    EXPECT_FALSE(Contains(result.out, "fault survived")) << result;
}

// Once with the count back at 0 at unload, once with a second Initialize that keeps it above 0.
TEST(SEHAdapter, UnloadPutsTheSegvActionBack)
{
    for (const char* initializeCalls : {"1", "2"}) {
        const TestSupport::ChildResult result =
            TestSupport::ChildProcess({UNLOAD_PROBE, "unload", QORCORE_LIBRARY, initializeCalls}).Run();
        EXPECT_TRUE(result.Exited(0)) << result;
        // Without a changed action after loading, the "same" expected below would prove nothing
        // about the unload.
        EXPECT_TRUE(Contains(result.out, "loaded: changed\n")) << initializeCalls << result;
        // The library must really be unmapped, since an action left behind would then point at
        // code that is gone.
        EXPECT_TRUE(Contains(result.out, "after: same, mapped: no\n")) << initializeCalls << result;
    }
}

} // namespace
