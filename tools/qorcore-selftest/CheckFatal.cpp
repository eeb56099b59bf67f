// CheckFatal.cpp - fatal-error report settings, and the --fatal-demo option that shows an uncaught
// error's report, its text on standard error and the exit status.
#include "FatalDemo.h"
#include "SelfTest.h"

#include "Infrastructure/QorCore/AlertManager.h"
#include "Infrastructure/QorCore/Library.h"

#include <cstdlib>
#include <fcntl.h>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace {

using namespace Qor::Core;
namespace fs = std::filesystem;

const char* const kDemoOption = "--fatal-demo";
const char* const kChildOption = "--fatal-demo-child";
const char* const kDemoMessage = "qorcore-selftest fatal demo: nobody catches this error";

std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The child: reports go under `base`, then an error escapes main.
[[noreturn]] void DieOfUncaughtError(const char* base)
{
    InitializeQorCore();
    AlertManager::Instance()->SetFatalErrorBasePath(base);
    UnknownError(kDemoMessage).RaiseError(QOR_CODE_CONTEXT(), "Qor.SelfTest.FatalDemo", false);
    std::abort(); // RaiseError returns only while the library exits or unloads
}

// Runs this program with the child option; its output goes to files in `dir`. The exit status, or
// -1 when it did not exit normally.
int RunChild(const fs::path& dir, const std::string& base)
{
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    const std::string out = (dir / "stdout.txt").string();
    const std::string err = (dir / "stderr.txt").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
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

// The first report under `base`, or an empty path.
fs::path FindReport(const fs::path& base)
{
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(base, ignored)) {
        if (entry.path().filename().string().rfind("FatalError_", 0) == 0) {
            return entry.path() / "ErrorInfo.xml";
        }
    }
    return {};
}

bool RunDemo(std::ostream& out)
{
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/qorcore-fatal-demo-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
        return SelfTest::Expect(out, false, "temporary directory made under " + pattern);
    }
    const fs::path dir = pattern;
    const fs::path base = dir / "reports";
    out << "Fatal-error demo: a child process dies of an uncaught error\n  reports under " << base.string() << "/\n";
    const int status = RunChild(dir, base.string() + "/");
    const fs::path report = FindReport(base);
    const std::string text = report.empty() ? std::string() : ReadFile(report);
    const std::string err = ReadFile(dir / "stderr.txt");
    out << "  exit status " << status << ", report " << (report.empty() ? "none" : report.string()) << " ("
        << text.size() << " bytes)\n";
    bool ok = SelfTest::Expect(out, status == 255, "the child exits with status 255 (exit(-1))");
    ok &= SelfTest::Expect(out, !report.empty() && fs::is_regular_file(report), "the report ErrorInfo.xml exists");
    ok &= SelfTest::Expect(out, Contains(text, std::string("<Message>") + kDemoMessage + "</Message>"),
                           "the report holds the error's message");
    ok &= SelfTest::Expect(out, Contains(text, "<Circumstance>Fatal unhandled error</Circumstance>"),
                           "the report names the circumstance \"Fatal unhandled error\"");
    ok &= SelfTest::Expect(out, Contains(err, kDemoMessage), "standard error holds the same error");
    std::error_code ignored;
    fs::remove_all(dir, ignored);
    out << (ok ? "\nFatal-error demo passed.\n" : "\nFatal-error demo FAILED.\n");
    return ok;
}

} // namespace

namespace SelfTest {

bool RunFatalDemoOption(int argc, char** argv, int& status)
{
    if (argc == 3 && std::strcmp(argv[1], kChildOption) == 0) {
        DieOfUncaughtError(argv[2]);
    }
    if (argc != 2 || std::strcmp(argv[1], kDemoOption) != 0) {
        return false;
    }
    status = RunDemo(std::cout) ? 0 : 1;
    return true;
}

} // namespace SelfTest

QOR_SELFTEST_CHECK(CheckFatalSettings, "Fatal-error report settings", 120)
{
    AlertManager& manager = *AlertManager::Instance();
    const std::string processDir = fs::read_symlink("/proc/self/exe").parent_path().string() + "/";
    out << "  fatal-error base path " << manager.GetFatalErrorBasePath() << ", at most "
        << AlertManager::GetMaxFatalErrorReports() << " report(s) per process\n"
        << "  run `qorcore-selftest " << kDemoOption << "` to watch a child process die of an uncaught error\n";
    bool ok = SelfTest::Expect(out, manager.GetFatalErrorBasePath() == processDir, "the base path is the process directory");
    ok &= SelfTest::Expect(out, AlertManager::GetMaxFatalErrorReports() == 1, "one report per process by default");
    return ok;
}
