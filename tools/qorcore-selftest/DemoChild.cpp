// DemoChild.cpp - what the demo options share.
#include "DemoChild.h"
#include "SelfTest.h"

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <iostream>
#include <spawn.h>
#include <sys/wait.h>

// POSIX leaves this declaration to the program. RunChild passes it on so that the child gets the
// same environment.
extern char** environ;

namespace SelfTest {

namespace fs = std::filesystem;

bool RunDemoOption(const DemoOptions& options, int argc, char** argv, int& status)
{
    // The child form is tested first and needs exactly one argument after the option, the base
    // path.
    if (argc == 3 && std::strcmp(argv[1], options.childOption) == 0) {
        options.child(argv[2]);
        std::abort(); // a child ends the process itself
    }
    // Any other command line returns false and leaves status untouched, so the caller can go on
    // with its normal run.
    if (argc != 2 || std::strcmp(argv[1], options.demoOption) != 0) {
        return false;
    }
    status = options.demo(std::cout) ? 0 : 1;
    return true;
}

bool MakeDemoFolder(std::ostream& out, const std::string& name, fs::path& folder)
{
    const char* tmp = std::getenv("TMPDIR");
    // An empty TMPDIR is treated like an unset one; otherwise the folder would land directly under
    // the root.
    std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/qorcore-" + name + "-XXXXXX";
    // mkdtemp creates the folder and replaces the six X characters in the string itself, so it
    // needs writable memory, and pattern holds the real name afterwards.
    if (mkdtemp(pattern.data()) == nullptr) {
        return Expect(out, false, "temporary directory made under " + pattern);
    }
    folder = pattern;
    return true;
}

int RunChild(const char* childOption, const std::string& base, const std::string& outFile, const std::string& errFile)
{
    // Taken from the running process and not from argv[0], so the child is the same program
    // whatever the current directory is.
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (errFile == outFile) {
        // Both streams share one open file and one write position here. Opening the same file
        // twice would give each its own position, and they would overwrite each other.
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
    } else {
        posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    }
    // posix_spawn wants pointers to non-const characters, hence the casts. The strings belong to
    // this function and its caller and outlive the call.
    char* const argv[] = {const_cast<char*>(self.c_str()), const_cast<char*>(childOption), const_cast<char*>(base.c_str()),
                          nullptr};
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, self.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    // posix_spawn reports failure by its return value, and pid is meaningful only when that is 0,
    // so the wait is skipped otherwise.
    if (spawned != 0 || waitpid(pid, &status, 0) != pid) {
        return -1;
    }
    // A normal exit gives 0 to 255, so -1 cannot be confused with a status of the child.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

fs::path FindFatalFolder(const fs::path& base)
{
    // With the error code given, a missing or unreadable base yields an empty range instead of an
    // exception, and the function returns the empty path.
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(base, ignored)) {
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test. The directory's order is unspecified, so with several such folders any one may be
        // returned.
        if (entry.path().filename().string().rfind("FatalError_", 0) == 0) {
            return entry.path();
        }
    }
    return {};
}

} // namespace SelfTest
