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
#include "Infrastructure/QorCore/TEST_QorDictionary.h"
#include "Infrastructure/QorCore/TEST_QorTime.h"
#include "Infrastructure/QorCore/UnitDictionary.h"
#include "Platform/ProcessInfo.h"
#include "Platform/Registry.h"
#include "Platform/TempFiles.h"
#include "SuiteRunner.h"
#include "TestSupport/Files.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>

using QorTest = Qor::Core::Test;
using Qor::Core::TestSuite;
using Result = Qor::Core::Test::Result;
using SelfTest::PlaceOf;

namespace {

// Runs the suite and reports every failed or erroneous result with its test, text and place.
void ExpectEveryTestPasses(QorTest& suite)
{
    QorTest::Results results;
    const Result::EType summary = suite.RunTest(results);
    for (const Result& result : results) {
        if (result.GetType() == Result::eFAILED || result.GetType() == Result::eTEST_ERROR) {
            ADD_FAILURE() << suite.GetName() << " / " << result.GetTestName() << " ("
                          << (result.GetType() == Result::eFAILED ? "failed" : "error") << "): " << result.GetText()
                          << PlaceOf(result);
        }
    }
    EXPECT_EQ(summary, Result::ePASSED);
}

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

// The entries of this process's private folder of temporary files.
std::vector<std::string> PrivateFolderEntries()
{
    std::vector<std::string> names;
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

TEST(SelfTestSuite, PathNameLeavesNoTemporaryFileAndTheWorkingFolderAsItWas)
{
    const std::optional<std::string> before = Qor::Platform::WorkingDirectory();
    TEST_PathName suite;
    ExpectEveryTestPasses(suite);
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

TEST(SelfTestSuite, EncryptionLeavesItsPasswordInTheStoreItIsGiven)
{
    const char* const store = std::getenv("QORCORE_REGISTRY_DIR");
    ASSERT_NE(store, nullptr) << "CTest gives this test a registry store of the build tree; without one the "
                                 "suite would write to the user's";
    TEST_Encryption suite;
    ExpectEveryTestPasses(suite);
    EXPECT_EQ(Qor::Platform::RegistryRoot(), store);
    std::uint32_t type = 0;
    std::vector<unsigned char> data;
    EXPECT_EQ(Qor::Platform::RegistryQueryValue(MSWindows::HKEY_CURRENT_USER, "SOFTWARE\\Drelk\\EncryptionTest\\",
                                                "Password", type, data),
              0);
}

TEST(SelfTestSuite, Callback)
{
    TEST_Callback suite;
    ExpectEveryTestPasses(suite);
}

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
    const std::uintmax_t records =
        meter.GetSerializedSize() + second.GetSerializedSize() + (meter / second).GetSerializedSize();
    TEST_UnitDescriptor suite;
    ExpectEveryTestPasses(suite);
    EXPECT_EQ(std::filesystem::file_size("UnitDescriptorSerialization.bin"), records);
    ExpectEveryTestPasses(suite);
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
}

TEST(SelfTestSuite, ALeftOverTmpNameFailsDirectoryCreateDeleteAtOnce)
{
    std::filesystem::create_directory("TmpName");
    TEST_PathName suite;
    QorTest::Results results;
    suite.RunTest(results);
    std::filesystem::remove("TmpName");
    ASSERT_EQ(results.size(), 15u);
    EXPECT_EQ(results.back().GetTestName(), "Directory Create/Delete");
    EXPECT_EQ(results.back().GetType(), Result::eFAILED);
    EXPECT_EQ(results.back().GetText(), "!TmpPath.Exists ()");
}

TEST(GetTempFileNameA, GivesANewNameOfNoFileInAPrivateFolder)
{
    std::string first = "unchanged";
    std::string second;
    ASSERT_NE(GetTempFileNameA(first), 0u);
    ASSERT_NE(GetTempFileNameA(second), 0u);
    EXPECT_NE(first, second);
    EXPECT_EQ(first.find("//"), std::string::npos) << first;
    const std::filesystem::path path(first);
    EXPECT_EQ(path.filename().string().compare(0, 3, "~BR"), 0) << first;
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(path.parent_path().string() + "/", Qor::Platform::PrivateTempDirectory());
    EXPECT_EQ(TestSupport::ModeOf(path.parent_path()), 0700u);
    EXPECT_EQ(path.parent_path().parent_path().string() + "/", Qor::Platform::TempDirectory());
}
