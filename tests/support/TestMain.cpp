// Test main: runs each test process in a fresh working directory, with the library started
// and shut down around the tests the way a client does it.
#include "Infrastructure/QorCore/Library.h"
#include "Infrastructure/QorCore/System.h"
#include "TestSupport/Files.h"
#include "TestSupport/NamedObjects.h"
#include "TestSupport/ProcessFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

std::string& StartupPath()
{
    static std::string path;
    return path;
}

// Names the working directory of a test process for the death-test children it starts, which run
// this main again and work in the same directory.
constexpr const char* kWorkDirectoryVariable = "QORCORE_TEST_WORK_DIRECTORY";

// The library, with the working directory as the process folder, so that the default log files of
// each test process are its own.
class LibraryEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        Qor::Core::Initialize();
        Qor::Core::System::Instance()->GetProcessPath(StartupPath());
        Qor::Core::System::Instance()->SetProcessPath(std::filesystem::current_path().string() + "/");
    }
    void TearDown() override { Qor::Core::Shutdown(); }
};

bool IsDeathTestChild(int argc, char** argv)
{
    const char flag[] = "--gtest_internal_run_death_test";
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], flag, sizeof flag - 1) == 0) {
            return true;
        }
    }
    return false;
}

// The working directory of this process. A test process makes a fresh one, owns it and names it in
// the environment; a death-test child enters its parent's, which the parent removes.
class WorkDirectory {
public:
    explicit WorkDirectory(bool deathTestChild)
    {
        const char* inherited = std::getenv(kWorkDirectoryVariable);
        if (deathTestChild) {
            if (inherited != nullptr) {
                std::filesystem::current_path(inherited);
            }
            return;
        }
        m_owned = TestSupport::MakeTemporaryDirectory("qorcore-test-");
        std::filesystem::current_path(m_owned);
        ::setenv(kWorkDirectoryVariable, m_owned.c_str(), 1);
    }

    // Removes the named objects of the directory that this process made (the default logs' mutexes
    // of its own and of the probes run in it), and the directory itself; after failed tests the
    // directory is kept for a look.
    void Finish(bool passed)
    {
        if (m_owned.empty()) {
            return;
        }
        TestSupport::RemoveNamedObjectsUnder(m_owned);
        if (passed) {
            std::error_code ignored;
            std::filesystem::current_path("/", ignored);
            std::filesystem::remove_all(m_owned, ignored);
        }
    }

private:
    std::filesystem::path m_owned;
};

} // namespace

const std::string& TestSupport::StartupProcessPath() { return StartupPath(); }

int main(int argc, char** argv)
{
    const bool deathTestChild = IsDeathTestChild(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    WorkDirectory workDirectory(deathTestChild);
    ::testing::AddGlobalTestEnvironment(new LibraryEnvironment);
    const int result = RUN_ALL_TESTS();
    workDirectory.Finish(result == 0);
    return result;
}
