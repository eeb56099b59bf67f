// The library's shipped self-test suites, each run whole (so its tear-down runs), and their frames.
#include "AutoTest/TEST_BadPixel.h"
#include "AutoTest/TEST_Callback.h"
#include "AutoTest/TEST_Encryption.h"
#include "AutoTest/TEST_GraphAlgo.h"
#include "AutoTest/TEST_Notifications.h"
#include "AutoTest/TEST_PathName.h"
#include "AutoTest/TEST_PerformanceTimer.h"
#include "AutoTest/TEST_SmartPtr.h"
#include "AutoTest/TEST_StringTools.h"
#include "AutoTest/TEST_UnitDescriptor.h"
#include "AutoTest/TEST_UnitDictionary.h"
#include "AutoTest/TEST_UnitizedValue.h"
#include "AutoTest/TEST_container_ptr.h"
#include "AutoTest/TEST_io.h"
#include "AutoTest/TestErrorRecursion.h"
#include "ExpectEveryTestPasses.h"
#include "Infrastructure/QorCore/AlertManager.h"
#include "Infrastructure/QorCore/AlertWarnings.h"
#include "Infrastructure/QorCore/IOErrors.h"
#include "Infrastructure/QorCore/TEST_ErrorHandling.h"
#include "Infrastructure/QorCore/TEST_QorDictionary.h"
#include "Infrastructure/QorCore/TEST_QorRWMutex.h"
#include "Infrastructure/QorCore/TEST_QorThread.h"
#include "Infrastructure/QorCore/TEST_QorTime.h"
#include "Infrastructure/QorCore/TestMethod.h"
#include "Infrastructure/QorCore/UnitDictionary.h"
#include "FrameworkProbes.h"
#include "Platform/ProcessInfo.h"
#include "Platform/Registry.h"
#include "Platform/TempFiles.h"
#include "SuiteRunner.h"
#include "TestSupport/Files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <typeinfo>

using QorTest = Qor::Core::Test;
using Qor::Core::TestSuite;
using Result = Qor::Core::Test::Result;

namespace {

// The title of the report of a chain of nested raises that the guard halted.
constexpr char kHaltedChain[] = "Detected potential infinite error recursion, halting recursion and throwing original error";

// Makes the error-handling suite's unregistered in-place handling test reachable.
class InPlaceHandlingSuite : public TEST_ErrorHandling {
public:
    using TEST_ErrorHandling::TestInPlaceHandling;
};

// Makes the error-handling suite's fatal-error base path test reachable alone.
class BasePathSuite : public TEST_ErrorHandling {
public:
    using TEST_ErrorHandling::TestSetAndGetFatalErrorBasePath;
};

// Moves the fatal-error base path whenever the manager refuses a folder, as a manager would that
// took something of a refused text.
class BasePathMover : public Qor::Core::AlertListener {
public:
    void WarningRaised(Qor::Core::Warning& warning) override
    {
        // Compares the exact class, so a warning derived from this one would not move the path.
        if (typeid(warning) == typeid(Qor::Core::InvalidFatalErrorPath)) {
            Qor::Core::AlertManager::Instance()->SetFatalErrorBasePath("C:\\moved\\");
        }
    }
};

// Lists direct children and does not descend, so a nested suite appears once under its own title.
std::vector<std::string> ChildNames(const TestSuite& suite)
{
    std::vector<boost::shared_ptr<QorTest>> tests;
    suite.GetTests(tests);
    std::vector<std::string> names;
    for (const boost::shared_ptr<QorTest>& test : tests) {
        names.push_back(test->GetName());
    }
    return names;
}

// The names of the warning classes the alert manager has a record of.
std::vector<std::string> RaisedWarningClasses()
{
    // Nothing here clears the records first, so the names can include warnings raised earlier in
    // the same process.
    Qor::Core::AlertManager::WarningRecords records;
    Qor::Core::AlertManager::Instance()->GetRaisedWarningRecords(records);
    std::vector<std::string> classes;
    for (const Qor::Core::WarningRecord& record : records) {
        classes.push_back(record.GetClass());
    }
    return classes;
}

// Makes the test's own working folder the fatal-error base path; returns the path as stored.
std::string SetOwnFolderAsBasePath()
{
    Qor::Core::AlertManager& manager = *Qor::Core::AlertManager::Instance();
    // An EXPECT, because the ASSERT macros return without a value and so cannot stand in a
    // function that returns a string.
    EXPECT_TRUE(manager.SetFatalErrorBasePath(std::filesystem::current_path().string()));
    return manager.GetFatalErrorBasePath();
}

// How often `part` occurs in `text`, without overlaps.
std::size_t Occurrences(const std::string& text, const std::string& part)
{
    std::size_t count = 0;
    // The search goes on behind the last match, so "aa" occurs twice in "aaaa", not three times.
    // The part must not be empty, or the position would never advance.
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) {
        ++count;
    }
    return count;
}

// The entries of this process's private folder of temporary files.
std::vector<std::string> PrivateFolderEntries()
{
    std::vector<std::string> names;
    // The iterator throws if the folder does not exist, and it gives the entries in no fixed
    // order. The callers only ask whether the list is empty.
    for (const auto& entry : std::filesystem::directory_iterator(Qor::Platform::PrivateTempDirectory())) {
        names.push_back(entry.path().filename().string());
    }
    return names;
}

} // namespace

TEST(SelfTestSuite, PerformanceTimer)
{
    TEST_PerformanceTimer suite;
    ExpectEveryTestPasses(suite);
}

TEST(SelfTestSuite, StringTools)
{
    TEST_StringTools suite;
    ExpectEveryTestPasses(suite);
}

TEST(SelfTestSuite, QorTime)
{
    TEST_QorTime suite;
    ExpectEveryTestPasses(suite);
}

// The suite reports the halted chain of its recursion test once and sets the fatal-error base
// path back to the one in force before it, here the test's own working folder.
TEST(SelfTestSuite, ErrorHandling)
{
    Qor::Core::AlertManager& manager = *Qor::Core::AlertManager::Instance();
    // Set before the suite runs, so the final comparison has a known path that differs from
    // whatever was in force by default.
    const std::string basePath = SetOwnFolderAsBasePath();
    TEST_ErrorHandling suite;
    // From here until GetCapturedStderr the error output is held back. That is why the captured
    // text is streamed into the check below: a failure would otherwise hide what was printed.
    testing::internal::CaptureStderr();
    ExpectEveryTestPasses(suite);
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(Occurrences(errors, kHaltedChain), 1u) << errors;
    EXPECT_EQ(manager.GetFatalErrorBasePath(), basePath);
}

// A failed check would leave its handlers registered: its own process keeps them to itself.
TEST(SelfTestSuite, ErrorHandlingInPlaceHandling)
{
    // The method is wrapped as a test of its own because the suite's list of tests does not
    // contain it, so running the suite would not reach it.
    Qor::Core::TestMethod<InPlaceHandlingSuite> test("Test In Place Handling", &InPlaceHandlingSuite::TestInPlaceHandling,
                                                     boost::shared_ptr<InPlaceHandlingSuite>());
    ExpectEveryTestPasses(test);
}

// The check after the invalid folder decides the base-path test: a path that moved fails it, and
// the path in force before the test is set back all the same.
TEST(SelfTestSuite, ErrorHandlingBasePathTestFailsWhenTheInvalidFolderMovesThePath)
{
    // The chain is: the test under scrutiny offers an invalid folder, the manager refuses it with
    // a warning, the mover answers by changing the path, and the comparison that follows fails.
    // This shows that the check in the shipped test can fail when the path does not stay put.
    Qor::Core::AlertManager& manager = *Qor::Core::AlertManager::Instance();
    const std::string basePath = SetOwnFolderAsBasePath();
    BasePathMover mover;
    manager.AddAlertListener(mover);
    Qor::Core::TestMethod<BasePathSuite> test("Test Set And Get FatalErrorBasePath",
                                              &BasePathSuite::TestSetAndGetFatalErrorBasePath,
                                              boost::shared_ptr<BasePathSuite>());
    QorTest::Results results;
    EXPECT_EQ(test.RunTest(results), Result::eFAILED);
    // Removed before the first ASSERT, which may leave the function: the mover is a local object
    // and must not stay registered beyond its life.
    manager.RemoveAlertListener(mover);
    ASSERT_EQ(results.size(), 1u);
    // The text is the failed condition itself, so it shows which check failed: the comparison with
    // the valid path, and not an earlier step.
    EXPECT_EQ(results[0].GetText(), "validPath == Qor::Core::AlertManager::Instance()->GetFatalErrorBasePath()");
    // The failed check must not keep the shipped test from setting back the path that was in
    // force.
    EXPECT_EQ(manager.GetFatalErrorBasePath(), basePath);
}

// Every error of a chain draws anew whether it raises its successor while its call stack is made
// or while it is thrown; each run halts one chain and starts at the thread's raise depth 0 again.
TEST(SelfTestSuite, ErrorRecursionPassesRepeatedlyAndOnAnotherThread)
{
    // Captures nothing, so the same function can run here and be handed to another thread. The
    // free function is wrapped in a ScriptedTest to get a result like any other test.
    const auto runRecursionTest = [] {
        FrameworkProbes::ScriptedTest recursion("TestErrorRecursion");
        recursion.execute = TestErrorRecursion;
        ExpectEveryTestPasses(recursion);
    };
    testing::internal::CaptureStderr();
    // Repeated because each run takes its own random course: one pass would cover just a few of
    // the ways a chain can go.
    for (int run = 0; run < 20; ++run) {
        runRecursionTest();
    }
    // A new thread begins with its own raise depth. Joining at once also makes sure that its
    // output is in the capture before it is read.
    std::thread(runRecursionTest).join();
    const std::string errors = testing::internal::GetCapturedStderr();
    // Twenty runs here and one on the other thread, with one halted chain each. A depth left over
    // from an earlier run would change where later chains stop.
    EXPECT_EQ(Occurrences(errors, kHaltedChain), 21u);
}

TEST(SelfTestSuite, PathNameLeavesNoTemporaryFileAndTheWorkingFolderAsItWas)
{
    // Taken before the suite, whose tests may change the working folder. The relative name checked
    // at the end also depends on being back in it.
    const std::optional<std::string> before = Qor::Platform::WorkingDirectory();
    TEST_PathName suite;
    ExpectEveryTestPasses(suite);
    // The second run meets whatever the first one left: a remaining TmpName folder, for one, would
    // make Directory Create/Delete fail.
    ExpectEveryTestPasses(suite);
    EXPECT_EQ(Qor::Platform::WorkingDirectory(), before);
    EXPECT_TRUE(PrivateFolderEntries().empty());
    EXPECT_FALSE(std::filesystem::exists("TmpName"));
}

TEST(SelfTestSuite, SmartPtr)
{
    TEST_SmartPtr suite;
    ExpectEveryTestPasses(suite);
}

TEST(SelfTestSuite, BadPixel)
{
    TEST_BadPixel suite;
    ExpectEveryTestPasses(suite);
}

TEST(SelfTestSuite, GraphAlgo)
{
    TEST_GraphAlgo suite;
    ExpectEveryTestPasses(suite);
}

TEST(SelfTestSuite, ContainerPtr)
{
    TEST_container_ptr suite;
    ExpectEveryTestPasses(suite);
}

TEST(SelfTestSuite, Notifications)
{
    TEST_Notifications suite;
    ExpectEveryTestPasses(suite);
}

// The suite writes a password to the registry store and leaves it there, so the store named by the
// environment must be in place before anything runs.
TEST(SelfTestSuite, EncryptionLeavesItsPasswordInTheStoreItIsGiven)
{
    const char* const store = std::getenv("QORCORE_REGISTRY_DIR");
    // An ASSERT and not an EXPECT: the test has to stop here, before the suite writes to a store
    // that was not meant for it.
    ASSERT_NE(store, nullptr) << "CTest gives this test a registry store of the build tree; without one the "
                                 "suite would write to the user's";
    TEST_Encryption suite;
    ExpectEveryTestPasses(suite);
    // Confirms that the platform layer really uses the folder from the environment, so the
    // password read next comes from that store.
    EXPECT_EQ(Qor::Platform::RegistryRoot(), store);
    std::uint32_t type = 0;
    std::vector<unsigned char> data;
    // A zero return means that the value was found. Its type and bytes are fetched, but they play
    // no part in the check.
    EXPECT_EQ(Qor::Platform::RegistryQueryValue(MSWindows::HKEY_CURRENT_USER, "SOFTWARE\\Drelk\\EncryptionTest\\",
                                                "Password", type, data),
              0);
}

TEST(SelfTestSuite, Callback)
{
    TEST_Callback suite;
    ExpectEveryTestPasses(suite);
}

// The second run finds the atoms of the first already there, so the suite must not count on
// creating them itself.
TEST(SelfTestSuite, QorDictionaryPassesAgainOverTheAtomsOfItsFirstRun)
{
    TEST_QorDictionary suite;
    ExpectEveryTestPasses(suite);
    ExpectEveryTestPasses(suite);
}

// Run twice, the suite leaves its file holding the three records once: created anew, never appended.
TEST(SelfTestSuite, UnitDescriptor)
{
    const Qor::Core::UnitDictionary units(true);
    const Qor::Core::UnitDescriptor& meter = *units.LookupUnit("Meter");
    const Qor::Core::UnitDescriptor& second = *units.LookupUnit("Second");
    // The expected size is the sum of three records: the two base units and their quotient. It is
    // computed from the units and not written as a number, so it follows the serialized format.
    const std::uintmax_t records =
        meter.GetSerializedSize() + second.GetSerializedSize() + (meter / second).GetSerializedSize();
    TEST_UnitDescriptor suite;
    ExpectEveryTestPasses(suite);
    EXPECT_EQ(std::filesystem::file_size("UnitDescriptorSerialization.bin"), records);
    ExpectEveryTestPasses(suite);
    // The same size as after the first run. Appending would have doubled it.
    EXPECT_EQ(std::filesystem::file_size("UnitDescriptorSerialization.bin"), records);
}

TEST(SelfTestSuite, UnitDictionary)
{
    TEST_UnitDictionary suite;
    ExpectEveryTestPasses(suite);
}

TEST(SelfTestSuite, UnitizedValue)
{
    TEST_UnitizedValue suite;
    ExpectEveryTestPasses(suite);
}

// Runs the I/O suite and then looks for traces in three places: the private folder, the working
// folder and the manager's warning records.
TEST(SelfTestSuite, IOLeavesNoTemporaryFile)
{
    TEST_io suite;
    ExpectEveryTestPasses(suite);
    EXPECT_TRUE(PrivateFolderEntries().empty());
    EXPECT_FALSE(std::filesystem::exists("QorCore_IO_Tests.tmp"));
    // The writers flush their last bytes before they close their pipes, and are never left
    // waiting on a closed one.
    const std::vector<std::string> warnings = RaisedWarningClasses();
    // Goes over pointers because type_info objects cannot be copied. The warnings are matched by
    // class name, in the readable form, and neither may have occurred in the process so far.
    for (const std::type_info* type : {&typeid(Qor::Core::IOErrorDuringFlush), &typeid(Qor::Core::IOPendingWriteToPipeAborted)}) {
        EXPECT_EQ(std::count(warnings.begin(), warnings.end(), Qor::Core::ReadableTypeName(*type)), 0)
            << Qor::Core::ReadableTypeName(*type);
    }
}

// Builds the suites without running them and fixes their titles and the order of their tests.
// Renaming, adding or moving a test in a suite needs the same change here, and for some suites
// also in the tests of the runner, which look for these names in its output.
TEST(SelfTestSuite, FramesHoldTheirTestsInOrder)
{
    EXPECT_EQ(TEST_SmartPtr().GetName(), "Smart Pointer Tests");
    EXPECT_EQ(ChildNames(TEST_SmartPtr()),
              (std::vector<std::string>{"Test default construction/destruction", "Test copy construction/destruction",
                                        "Test assignment operator", "Test implicit type conversion in copy & assign",
                                        "Test dereferencing a pointer", "Tests array storage and array style access"}));
    EXPECT_EQ(TEST_BadPixel().GetName(), "BadPixel Tests");
    EXPECT_EQ(ChildNames(TEST_BadPixel()),
              (std::vector<std::string>{"Valid Bad Pixel Types Test", "Invalid Bad Pixel Type Test"}));
    EXPECT_EQ(TEST_GraphAlgo().GetName(), "GraphAlgo Tests");
    EXPECT_EQ(ChildNames(TEST_GraphAlgo()), (std::vector<std::string>{"TestGraphAdjListDirected", "TestEnumeratedSet",
                                                                       "TestDirectedGraph", "TestRawTopoSort"}));
    EXPECT_EQ(TEST_container_ptr().GetName(), "container_ptr Tests");
    EXPECT_EQ(ChildNames(TEST_container_ptr()), (std::vector<std::string>{"Standalone Test", "In Containers Test"}));
    EXPECT_EQ(TEST_Notifications().GetName(), "Notification Tests");
    EXPECT_EQ(ChildNames(TEST_Notifications()),
              (std::vector<std::string>{"Basic Tests", "Remove On Notification Test", "Error On Notification Test"}));
    EXPECT_EQ(TEST_Encryption().GetName(), "Encryption Tests");
    EXPECT_EQ(ChildNames(TEST_Encryption()),
              (std::vector<std::string>{"String Encryption Test", "Password Test", "BYTE Vector Encryption Test",
                                        "Fundamental Type Encryption Test"}));
    EXPECT_EQ(TEST_Callback().GetName(), "Callback template & macro Tests");
    EXPECT_EQ(ChildNames(TEST_Callback()),
              (std::vector<std::string>{"Test callback variants", "Test callback example with smart pointers"}));
    EXPECT_EQ(TEST_QorDictionary().GetName(), "Qor::Core::Dictionary Tests");
    EXPECT_EQ(ChildNames(TEST_QorDictionary()),
              (std::vector<std::string>{"Basics Test", "Shortcuts Test", "Convert Test", "Stress Test"}));
    EXPECT_EQ(TEST_StringTools().GetName(), "StringTools Tests");
    EXPECT_EQ(ChildNames(TEST_StringTools()),
              (std::vector<std::string>{"TestTrimWS", "TestUpCase", "TestDownCase", "TestLineBreaks", "TestEscape",
                                        "TestUnEscape", "TestArray2Str", "TestStr2Array", "TestConversion",
                                        "TestSplitJoin"}));
    EXPECT_EQ(TEST_PerformanceTimer().GetName(), "PerformanceTimer Tests");
    EXPECT_EQ(ChildNames(TEST_PerformanceTimer()), std::vector<std::string>{"TestPerformanceTimer"});
    EXPECT_EQ(TEST_QorTime().GetName(), "Qor::Core::Time Tests");
    EXPECT_EQ(ChildNames(TEST_QorTime()), (std::vector<std::string>{"Test Qor::Core::Time", "Test Elapse"}));
    EXPECT_EQ(TEST_PathName().GetName(), "PathName Tests");
    EXPECT_EQ(ChildNames(TEST_PathName()),
              (std::vector<std::string>{"TestSetBase", "TestExtractFNameExt", "TestExtractDrivePath", "ValidatePath",
                                        "ValidateFileName", "IsPathRelative", "IsDirectoryRelative", "IsDriveRelative",
                                        "IsPathAbsolute", "MakePathAbsolute", "MakePathRelative", "FileExists", "IsDir",
                                        "File Delete", "Directory Create/Delete"}));
    EXPECT_EQ(TEST_UnitDescriptor().GetName(), "UnitDescriptor Tests");
    EXPECT_EQ(ChildNames(TEST_UnitDescriptor()),
              (std::vector<std::string>{"Test construction/destruction", "Test accessor methods",
                                        "Test numeric converter methods", "Test assignment and comparison operators",
                                        "Test arithmetic and comparison operators", "Test serialization"}));
    EXPECT_EQ(TEST_UnitDictionary().GetName(), "UnitDictionary Tests");
    EXPECT_EQ(ChildNames(TEST_UnitDictionary()),
              (std::vector<std::string>{"Test construction/destruction", "Test storage and retrieval methods"}));
    EXPECT_EQ(TEST_UnitizedValue().GetName(), "UnitizedValue Tests");
    EXPECT_EQ(ChildNames(TEST_UnitizedValue()),
              (std::vector<std::string>{"UnitizedValue Comparison Test", "UnitizedValue Conversion Test",
                                        "UnitizedValue Math Test", "UnitizedValue Output Test"}));
    EXPECT_EQ(TEST_io().GetName(), "I/O Tests");
    // The last entry is a suite, not a test, so the list has ten names although eleven tests run.
    EXPECT_EQ(ChildNames(TEST_io()),
              (std::vector<std::string>{"I/O With Binary File Test", "File Open Types Test", "Data I/O with Binary File Test",
                                        "Buffered I/O with Binary File", "Bounded I/O with Binary File Test",
                                        "I/O Chain Test", "BinaryPipe Test", "Base64 Streams Test",
                                        "Binary Stream Adapter Test", "XML Tests"}));
    EXPECT_EQ(ChildNames(TEST_io::XMLTests()), (std::vector<std::string>{"Test XMLWriter", "Test XMLParser"}));
    const TEST_io io;
    std::vector<boost::shared_ptr<QorTest>> ioTests;
    io.GetTests(ioTests);
    // A leaf that merely had the title "XML Tests" would pass the comparison of names, so the cast
    // checks that the last child really is the nested suite.
    EXPECT_NE(dynamic_cast<TEST_io::XMLTests*>(ioTests.back().get()), nullptr);
    EXPECT_EQ(TEST_ErrorHandling().GetName(), "Error Handling Tests");
    // In-place handling is not in this list, which is why it has its own test above.
    EXPECT_EQ(ChildNames(TEST_ErrorHandling()),
              (std::vector<std::string>{"Test Construction", "Test Errors", "Test Warnings", "Test Notifications",
                                        "Test Cloning", "Test Derivation From Parameterized Base",
                                        "Test Set And Get FatalErrorBasePath", "Test Error Recursion"}));
    // This suite and the one for QorRWMutex are checked here for their frames alone; no test in
    // these cases runs them.
    EXPECT_EQ(TEST_QorThread().GetName(), "Qor::Core::Thread Tests");
    EXPECT_EQ(ChildNames(TEST_QorThread()),
              (std::vector<std::string>{"Qor::Core::Thread Test", "Deadlock test", "Lifetime Management Test",
                                        "Thread Notifications Test", "Thread Pool Test", "Thread Startup Test",
                                        "Mutex Lock Test", "Kill Thread Test", "Named Cross Process Mutex Test"}));
    EXPECT_EQ(TEST_QorRWMutex().GetName(), "QorRWMutex Tests");
    EXPECT_EQ(ChildNames(TEST_QorRWMutex()),
              (std::vector<std::string>{"Test QorRWMutex - single thread", "Test QorRWMutex - multiple threads",
                                        "Test QorRWMutex - deadlock"}));
}

// Puts a folder with the name that the suite's last test wants to create into the working folder,
// and expects that test to stop at its first condition.
TEST(SelfTestSuite, ALeftOverTmpNameFailsDirectoryCreateDeleteAtOnce)
{
    std::filesystem::create_directory("TmpName");
    TEST_PathName suite;
    QorTest::Results results;
    suite.RunTest(results);
    // Removed before the checks, so a failed ASSERT cannot leave the folder behind to spoil the
    // other PathName tests. The call can remove an empty folder only, and would throw if the suite
    // had put something into it.
    std::filesystem::remove("TmpName");
    // The suite has fifteen tests and all of them report, so one bad folder does not cut the run
    // short. The size also guards the calls to back() below.
    ASSERT_EQ(results.size(), 15u);
    EXPECT_EQ(results.back().GetTestName(), "Directory Create/Delete");
    EXPECT_EQ(results.back().GetType(), Result::eFAILED);
    // The text is the condition that failed: the folder must not exist beforehand. The test
    // reports this at once and does not go on to work with someone else's folder.
    EXPECT_EQ(results.back().GetText(), "!TmpPath.Exists ()");
}

// Asks for two names in a row and checks them as text and against the file system. A nonzero
// return means success, and the string passed in is overwritten.
TEST(GetTempFileNameA, GivesANewNameOfNoFileInAPrivateFolder)
{
    // Starts with a text of its own, so the checks on prefix and folder would fail if the call
    // left the argument as it was.
    std::string first = "unchanged";
    std::string second;
    ASSERT_NE(GetTempFileNameA(first), 0u);
    ASSERT_NE(GetTempFileNameA(second), 0u);
    EXPECT_NE(first, second);
    // The folder is given with a closing slash, so joining it with the name through another slash
    // would show up here.
    EXPECT_EQ(first.find("//"), std::string::npos) << first;
    const std::filesystem::path path(first);
    EXPECT_EQ(path.filename().string().compare(0, 3, "~BR"), 0) << first;
    // The call hands out a name and creates no file, so the caller has to create it.
    EXPECT_FALSE(std::filesystem::exists(path));
    // parent_path drops the closing slash that PrivateTempDirectory returns, so it is added again
    // for the comparison.
    EXPECT_EQ(path.parent_path().string() + "/", Qor::Platform::PrivateTempDirectory());
    // Read, write and search for the owner and nothing for others, so other users cannot list the
    // folder or place files in it.
    EXPECT_EQ(TestSupport::ModeOf(path.parent_path()), 0700u);
    // The private folder lies directly in the general one, with no level in between.
    EXPECT_EQ(path.parent_path().parent_path().string() + "/", Qor::Platform::TempDirectory());
}
