// Test main: runs each test process in a fresh working directory, with the library started
// and shut down around the tests the way a client does it.
#include "Infrastructure/QorCore/Library.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

class LibraryEnvironment : public ::testing::Environment {
public:
    void SetUp() override { Qor::Core::Initialize(); }
    void TearDown() override { Qor::Core::Shutdown(); }
};

std::string EnterFreshWorkingDirectory()
{
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/qorcore-test-XXXXXX";
    if (char* dir = mkdtemp(pattern.data())) {
        if (chdir(dir) == 0) {
            return dir;
        }
        std::perror("chdir");
    }
    return {};
}

} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string workDir = EnterFreshWorkingDirectory();
    ::testing::AddGlobalTestEnvironment(new LibraryEnvironment);
    const int result = RUN_ALL_TESTS();
    if (result == 0 && !workDir.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(workDir, ignored);
    }
    return result;
}
