// ProcessRunner.cpp - CreateProcess and its wait as posix_spawn and waitpid.
#include "Platform/ProcessInfo.h"
#include "Platform/ProcessRunner.h"
#include "Platform/RetryAfterSignal.h"

#include <algorithm>
#include <cstdlib>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace Qor {
namespace Platform {

namespace {

bool IsExecutableFile(const std::string& path)
{
    struct stat facts {};
    return ::stat(path.c_str(), &facts) == 0 && S_ISREG(facts.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// The directories searched for a bare program name, in order: the program's own directory, then
// the absolute PATH entries. Windows would search the current directory too; a program planted
// there must never run, so the entries that mean it are left out.
std::vector<std::string> SearchDirectories(const std::string& programDirectory, const std::string& searchPath)
{
    std::vector<std::string> directories;
    if (!programDirectory.empty()) {
        directories.push_back(programDirectory);
    }
    std::size_t start = 0;
    while (start <= searchPath.size()) {
        const std::size_t end = std::min(searchPath.find(':', start), searchPath.size());
        const std::string entry = searchPath.substr(start, end - start);
        if (!entry.empty() && entry.front() == '/') {
            directories.push_back(entry);
        }
        start = end + 1;
    }
    return directories;
}

// The program as named, then without a trailing ".exe", which Linux programs do not carry.
std::vector<std::string> NameForms(const std::string& program)
{
    std::vector<std::string> names{program};
    const std::string suffix = ".exe";
    if (program.size() > suffix.size() && program.compare(program.size() - suffix.size(), suffix.size(), suffix) == 0) {
        names.push_back(program.substr(0, program.size() - suffix.size()));
    }
    return names;
}

std::string DirectoryOf(const std::string& file)
{
    const std::size_t slash = file.rfind('/');
    return slash == std::string::npos ? std::string() : file.substr(0, slash);
}

// Spawns the arguments' program at `path`; the child's pid, or -1.
pid_t Spawn(const std::string& path, const std::vector<std::string>& arguments)
{
    std::vector<char*> argv;
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    if (::posix_spawn_file_actions_init(&actions) != 0) {
        return -1;
    }
    pid_t child = -1;
    const bool spawned = ::posix_spawn_file_actions_addclosefrom_np(&actions, 3) == 0 &&
                         ::posix_spawn(&child, path.c_str(), &actions, nullptr, argv.data(), environ) == 0;
    ::posix_spawn_file_actions_destroy(&actions);
    return spawned ? child : -1;
}

int WaitForExit(pid_t child)
{
    int status = 0;
    const pid_t waited = RetryAfterSignal(-1, ::waitpid, child, &status, 0);
    if (waited != child || !WIFEXITED(status)) {
        return -1;
    }
    return WEXITSTATUS(status);
}

} // namespace

std::string ResolveProgram(const std::string& program, const std::string& programDirectory,
                           const std::string& searchPath)
{
    const std::vector<std::string> names = NameForms(program);
    if (program.find('/') != std::string::npos) {
        for (const std::string& name : names) {
            if (IsExecutableFile(name)) {
                return name;
            }
        }
        return std::string();
    }
    // Directory by directory, so that the running program's own directory wins over the PATH.
    for (const std::string& directory : SearchDirectories(programDirectory, searchPath)) {
        for (const std::string& name : names) {
            const std::string candidate = directory + "/" + name;
            if (IsExecutableFile(candidate)) {
                return candidate;
            }
        }
    }
    return std::string();
}

// posix_spawn, never fork: the process runs many threads, and a forked copy of it could only call
// async-signal-safe functions before its exec.
int RunCommandLine(const std::string& commandLine)
{
    const std::vector<std::string> arguments = SplitCommandLine(commandLine);
    if (arguments.empty()) {
        return -1;
    }
    const char* searchPath = std::getenv("PATH");
    const std::string path =
        ResolveProgram(arguments.front(), DirectoryOf(ExecutablePath()), searchPath == nullptr ? "" : searchPath);
    if (path.empty()) {
        return -1;
    }
    const pid_t child = Spawn(path, arguments);
    return child < 0 ? -1 : WaitForExit(child);
}

} // namespace Platform
} // namespace Qor
