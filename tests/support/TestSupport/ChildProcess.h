// ChildProcess.h - runs a program as a child process and collects how it ended and what it wrote.
#pragma once

#include <chrono>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace TestSupport {

// How a child process ended and what it wrote.
struct ChildResult {
    // Standard output, and standard error unless it was merged into the output.
    std::string out;
    std::string err;
    // The exit status when the child exited, otherwise -1.
    int exitCode = -1;
    // The signal that ended the child, otherwise 0.
    int signal = 0;
    // Whether the child was killed (SIGKILL, to its whole process group) at the time-out, and that time-out.
    bool timedOut = false;
    std::chrono::milliseconds timeOut{0};
    // Why the child could not be started; empty when it ran.
    std::string startError;

    // Whether the child exited by itself with `code`.
    bool Exited(int code) const { return startError.empty() && signal == 0 && exitCode == code; }
    // Whether `signal` ended the child before the time-out.
    bool KilledBy(int number) const { return !timedOut && signal == number; }
    // "exit code 3", "signal 6 (Aborted)", "killed at the time-out of 500 ms" or "not started: ...".
    std::string Describe() const;
};

// Describe(), then both streams: for failure messages.
std::ostream& operator<<(std::ostream& out, const ChildResult& result);

// A program to run as a child process: the arguments are passed as given, no shell is involved.
// The child gets its own process group, no blocked signals and default signal dispositions.
// Run() waits until the child has ended; it is safe to call from several threads at once.
class ChildProcess {
public:
    // argv[0] is the program; without a "/" it is looked up on the PATH of this process.
    explicit ChildProcess(std::vector<std::string> argv);

    // The directory the child starts in (by default the current one).
    ChildProcess& WorkingDirectory(const std::string& directory);
    // Adds the variable to the child's environment, a copy of this process's, or replaces it there.
    ChildProcess& Environment(const std::string& name, const std::string& value);
    // The text the child reads on its standard input, which then ends (by default it ends at once).
    ChildProcess& Input(const std::string& text);
    // Sends the child's standard error into the pipe of its standard output, in the order written.
    ChildProcess& ErrorIntoOutput();
    // How long Run() waits before it kills the child (by default kDefaultTimeOut).
    ChildProcess& TimeOut(std::chrono::milliseconds limit);

    // Starts the child, feeds its input, collects its output and waits for its end. A child that
    // cannot be started is reported in the result; std::system_error is thrown only when pipes or
    // the waits themselves fail.
    ChildResult Run() const;

    // Generous enough for a loaded machine and a sanitizer build.
    static constexpr std::chrono::milliseconds kDefaultTimeOut{std::chrono::seconds(120)};

private:
    std::vector<std::string> m_argv;
    std::string m_directory;
    std::map<std::string, std::string> m_environment;
    std::string m_input;
    bool m_errorIntoOutput = false;
    std::chrono::milliseconds m_timeOut = kDefaultTimeOut;
};

} // namespace TestSupport
