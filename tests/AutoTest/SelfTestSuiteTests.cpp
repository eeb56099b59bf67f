// The library's shipped self-test suites, each run whole (so its tear-down runs), and their frames.
#include "AutoTest/TEST_PathName.h"
#include "AutoTest/TEST_PerformanceTimer.h"
#include "AutoTest/TEST_StringTools.h"
#include "AutoTest/TEST_UnitDescriptor.h"
#include "AutoTest/TEST_UnitDictionary.h"
#include "AutoTest/TEST_UnitizedValue.h"
#include "AutoTest/TEST_io.h"
#include "Infrastructure/QorCore/AlertManager.h"
#include "Infrastructure/QorCore/IOErrors.h"
#include "Infrastructure/QorCore/TEST_QorTime.h"
#include "Infrastructure/QorCore/UnitDictionary.h"
#include "Platform/ProcessInfo.h"
#include "Platform/TempFiles.h"
#include "SuiteRunner.h"
#include "TestSupport/Files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <typeinfo>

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

// The names of the warning classes the alert manager has a record of.
std::vector<std::string> RaisedWarningClasses()
{
    Qor::Core::AlertManager::WarningRecords records;
    Qor::Core::AlertManager::Instance()->GetRaisedWarningRecords(records);
    std::vector<std::string> classes;
    for (const Qor::Core::WarningRecord& record : records) {
        classes.push_back(record.GetClass());
    }
    return classes;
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

TEST(SelfTestSuite, IOLeavesNoTemporaryFile)
{
    TEST_io suite;
    ExpectEveryTestPasses(suite);
    EXPECT_TRUE(PrivateFolderEntries().empty());
    EXPECT_FALSE(std::filesystem::exists("QorCore_IO_Tests.tmp"));
    // The writers flush their last bytes before they close their pipes, and are never left
    // waiting on a closed one.
    const std::vector<std::string> warnings = RaisedWarningClasses();
    for (const std::type_info* type : {&typeid(Qor::Core::IOErrorDuringFlush), &typeid(Qor::Core::IOPendingWriteToPipeAborted)}) {
        EXPECT_EQ(std::count(warnings.begin(), warnings.end(), Qor::Core::ReadableTypeName(*type)), 0)
            << Qor::Core::ReadableTypeName(*type);
    }
}

TEST(SelfTestSuite, FramesHoldTheirTestsInOrder)
{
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
    EXPECT_EQ(ChildNames(TEST_io()),
              (std::vector<std::string>{"I/O With Binary File Test", "File Open Types Test", "Data I/O with Binary File Test",
                                        "Buffered I/O with Binary File", "Bounded I/O with Binary File Test",
                                        "I/O Chain Test", "BinaryPipe Test", "Base64 Streams Test",
                                        "Binary Stream Adapter Test", "XML Tests"}));
    EXPECT_EQ(ChildNames(TEST_io::XMLTests()), (std::vector<std::string>{"Test XMLWriter", "Test XMLParser"}));
    const TEST_io io;
    std::vector<boost::shared_ptr<QorTest>> ioTests;
    io.GetTests(ioTests);
    EXPECT_NE(dynamic_cast<TEST_io::XMLTests*>(ioTests.back().get()), nullptr);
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
