// FaultDemo.cpp - the --fault-demo option: an access violation on a thread without the translator
// ends the child through the unhandled-exception filter, which leaves a minidump and a report.
#include "FaultDemo.h"
#include "SelfTest.h"

#include "Infrastructure/QorCore/AlertManager.h"
#include "Infrastructure/QorCore/Library.h"

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

extern char** environ;

namespace {

namespace fs = std::filesystem;

const char* const kDemoOption = "--fault-demo";
const char* const kChildOption = "--fault-demo-child";

__attribute__((noipa, no_sanitize("undefined"))) int ReadNull()
{
    int* volatile pointer = nullptr;
    return *pointer;
}

[[noreturn]] void FaultOnPlainThread(const char* base)
{
    InitializeQorCore();
    Qor::Core::AlertManager::Instance()->SetFatalErrorBasePath(base);
    std::thread([] { ReadNull(); }).join();
    std::abort(); // the filter ends the process first
}

// Runs the child with its output in `dir`; its exit status, or -1 when it did not exit normally.
int RunChild(const fs::path& dir, const std::string& base)
{
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    const std::string out = (dir / "output.txt").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    char* const argv[] = {const_cast<char*>(self.c_str()), const_cast<char*>(kChildOption),
                          const_cast<char*>(base.c_str()), nullptr};
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, self.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    if (spawned != 0 || waitpid(pid, &status, 0) != pid) {
        return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The first fatal-error directory under `base`, or an empty path.
fs::path FindFatalDirectory(const fs::path& base)
{
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(base, ignored)) {
        if (entry.path().filename().string().rfind("FatalError_", 0) == 0) {
            return entry.path();
        }
    }
    return {};
}

bool StartsWith(const fs::path& file, const std::string& prefix)
{
    std::ifstream in(file, std::ios::binary);
    std::string head(prefix.size(), '\0');
    return in.read(&head[0], static_cast<std::streamsize>(head.size())) && head == prefix;
}

bool RunDemo(std::ostream& out)
{
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/qorcore-fault-demo-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
        return SelfTest::Expect(out, false, "temporary directory made under " + pattern);
    }
    const fs::path dir = pattern;
    const fs::path base = dir / "reports";
    out << "Fault demo: a child process reads through a null pointer on a thread without the translator\n"
        << "  reports under " << base.string() << "/\n";
    const int status = RunChild(dir, base.string() + "/");
    const fs::path fatal = FindFatalDirectory(base);
    const fs::path dump = fatal / "CrashMiniDump.dmp";
    std::error_code ignored;
    out << "  exit status " << status << ", minidump " << (fatal.empty() ? "none" : dump.string()) << " ("
        << (fatal.empty() ? 0 : fs::file_size(dump, ignored)) << " bytes)\n";
    bool ok = SelfTest::Expect(out, status == 255, "the child exits with status 255 (exit(-1))");
    ok &= SelfTest::Expect(out, !fatal.empty() && StartsWith(dump, "MDMP"), "the minidump CrashMiniDump.dmp was written");
    ok &= SelfTest::Expect(out, !fatal.empty() && fs::is_regular_file(fatal / "ErrorInfo.xml"),
                           "the fatal-error report ErrorInfo.xml was written");
    fs::remove_all(dir, ignored);
    out << (ok ? "\nFault demo passed.\n" : "\nFault demo FAILED.\n");
    return ok;
}

} // namespace

namespace SelfTest {

bool RunFaultDemoOption(int argc, char** argv, int& status)
{
    if (argc == 3 && std::strcmp(argv[1], kChildOption) == 0) {
        FaultOnPlainThread(argv[2]);
    }
    if (argc != 2 || std::strcmp(argv[1], kDemoOption) != 0) {
        return false;
    }
    status = RunDemo(std::cout) ? 0 : 1;
    return true;
}

} // namespace SelfTest
