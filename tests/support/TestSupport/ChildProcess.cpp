// ChildProcess.cpp - posix_spawn with pipes for the three standard streams and a bounded wait.
#include "TestSupport/ChildProcess.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <utility>

// Runs a program with its standard streams on pipes and gives back its output and how it ended,
// within one deadline. Run() prepares the pipes, file actions, arguments and environment, spawns
// the child and closes its own copies of the child's pipe ends. Pump() then feeds and drains the
// pipes in a single poll loop until the outputs end, and WaitUntil() collects the exit status. If
// either runs out of time, KillAndReap() ends the child's process group. Descriptors close
// themselves, so early returns leave no pipe open.
extern char** environ;

namespace TestSupport {

namespace {

using Clock = std::chrono::steady_clock;

std::string ErrorText(int error) { return std::strerror(error); }

// A file descriptor that closes itself.
class Descriptor {
public:
    Descriptor() = default;
    explicit Descriptor(int fd) : m_fd(fd) {}
    // The source is left at -1, so a descriptor has one owner and is closed once.
    Descriptor(Descriptor&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    // The source is emptied before Reset runs, so even a move onto itself keeps the descriptor:
    // with 5, m_fd becomes -1, nothing is closed, and 5 is stored again.
    Descriptor& operator=(Descriptor&& other) noexcept
    {
        Reset(std::exchange(other.m_fd, -1));
        return *this;
    }
    ~Descriptor() { Reset(); }

    int Get() const { return m_fd; }
    bool IsOpen() const { return m_fd >= 0; }
    // Closes the descriptor held, if any, and takes over `fd`; without an argument the object ends
    // up closed, and a second call does nothing.
    void Reset(int fd = -1)
    {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
        m_fd = fd;
    }

private:
    int m_fd = -1;
};

// A default Pipe has both ends at -1, which Run() uses when standard error has no pipe of its own.
struct Pipe {
    Descriptor read;
    Descriptor write;
};

// A pipe whose ends are closed in the child at exec; the ends dup2'ed onto 0, 1 and 2 stay open.
Pipe MakePipe()
{
    int fds[2];
    // The flag is set as the pipe is created. Set later, it would leave a gap in which a child
    // spawned by another thread could inherit a write end and keep this pipe from ending.
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        throw std::system_error(errno, std::generic_category(), "pipe2");
    }
    return Pipe{Descriptor(fds[0]), Descriptor(fds[1])};
}

// Blocks SIGPIPE on the calling thread while it writes to a child that may have stopped reading,
// and discards a SIGPIPE that became pending meanwhile.
class SigpipeBlocked {
public:
    SigpipeBlocked()
    {
        sigemptyset(&m_pipe);
        sigaddset(&m_pipe, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &m_pipe, &m_previous);
    }
    // The pending signal has to be taken before the old mask returns; otherwise it would be
    // delivered at that moment and, by default, end this process.
    ~SigpipeBlocked()
    {
        sigset_t pending;
        sigpending(&pending);
        if (sigismember(&pending, SIGPIPE) == 1) {
            // A zero time makes sigtimedwait return at once, even if the signal is no longer there
            // to take.
            const timespec now{0, 0};
            sigtimedwait(&m_pipe, nullptr, &now);
        }
        pthread_sigmask(SIG_SETMASK, &m_previous, nullptr);
    }
    SigpipeBlocked(const SigpipeBlocked&) = delete;
    SigpipeBlocked& operator=(const SigpipeBlocked&) = delete;

private:
    sigset_t m_pipe;
    sigset_t m_previous;
};

// This process's environment with `changes` added or replacing the variables of their names.
std::vector<std::string> ChildEnvironment(const std::map<std::string, std::string>& changes)
{
    std::vector<std::string> entries;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        // The name is the text before the first '=', "PATH" for "PATH=/bin"; an entry without one
        // counts as a name as a whole. Replaced variables are left out here, so their names do not
        // appear twice.
        if (changes.count(text.substr(0, text.find('='))) == 0) {
            entries.push_back(text);
        }
    }
    for (const auto& change : changes) {
        entries.push_back(change.first + "=" + change.second);
    }
    return entries;
}

// The pointers lead into `texts`, which must stay alive and unchanged while they are used. The
// closing null marks the end of the list for the spawn call.
std::vector<char*> Pointers(std::vector<std::string>& texts)
{
    std::vector<char*> pointers;
    for (std::string& text : texts) {
        pointers.push_back(text.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

// The spawn attributes: a process group of its own, nothing blocked, every signal at its default.
class SpawnAttributes {
public:
    SpawnAttributes()
    {
        posix_spawnattr_init(&m_attributes);
        sigset_t signals;
        sigemptyset(&signals);
        // Without this the child would inherit the signal mask of the calling thread.
        posix_spawnattr_setsigmask(&m_attributes, &signals);
        sigfillset(&signals);
        posix_spawnattr_setsigdefault(&m_attributes, &signals);
        // Group 0 makes the child the leader of a new group whose number is its pid, which
        // KillAndReap() relies on.
        posix_spawnattr_setpgroup(&m_attributes, 0);
        // The values set above take effect only for the attributes named in these flags.
        posix_spawnattr_setflags(&m_attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    }
    ~SpawnAttributes() { posix_spawnattr_destroy(&m_attributes); }
    SpawnAttributes(const SpawnAttributes&) = delete;
    SpawnAttributes& operator=(const SpawnAttributes&) = delete;

    const posix_spawnattr_t* Get() const { return &m_attributes; }

private:
    posix_spawnattr_t m_attributes;
};

// Collects steps that the child carries out between its creation and the start of the program, in
// the order they were added.
class FileActions {
public:
    FileActions() { posix_spawn_file_actions_init(&m_actions); }
    ~FileActions() { posix_spawn_file_actions_destroy(&m_actions); }
    FileActions(const FileActions&) = delete;
    FileActions& operator=(const FileActions&) = delete;

    void Duplicate(int from, int to) { posix_spawn_file_actions_adddup2(&m_actions, from, to); }
    // The change happens before the program is started, so a relative program path with a "/" is
    // resolved from the new directory.
    void ChangeDirectory(const std::string& directory)
    {
        posix_spawn_file_actions_addchdir_np(&m_actions, directory.c_str());
    }
    const posix_spawn_file_actions_t* Get() const { return &m_actions; }

private:
    posix_spawn_file_actions_t m_actions;
};

// Moves the input into the child and its output out of it until both output pipes have ended or
// the deadline has passed; returns whether they ended.
bool Pump(Descriptor& input, const std::string& text, Descriptor& out, Descriptor& err, ChildResult& result,
          Clock::time_point deadline)
{
    const SigpipeBlocked sigpipeBlocked;
    std::size_t written = 0;
    if (text.empty()) {
        // Closing the write end right away gives the child an immediate end of input.
        input.Reset();
    } else {
        ::fcntl(input.Get(), F_SETFL, O_NONBLOCK);
    }
    // Unsent input does not keep the loop going: a child may end its output without reading
    // everything.
    while (out.IsOpen() || err.IsOpen()) {
        // Fractions are cut off, so less than one millisecond left counts as time-out.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) {
            return false;
        }
        // A closed stream has descriptor -1, which poll ignores and reports with revents 0, so the
        // three positions stay fixed.
        pollfd fds[3] = {{out.Get(), POLLIN, 0}, {err.Get(), POLLIN, 0}, {input.Get(), POLLOUT, 0}};
        if (::poll(fds, 3, static_cast<int>(left)) < 0) {
            if (errno == EINTR) {
                // Goes round again to work out the remaining time anew, so that signals do not
                // extend the deadline.
                continue;
            }
            throw std::system_error(errno, std::generic_category(), "poll");
        }
        Descriptor* readers[2] = {&out, &err};
        std::string* texts[2] = {&result.out, &result.err};
        for (int i = 0; i < 2; ++i) {
            // Tests for any event, not just POLLIN, because a closed pipe may report only POLLHUP
            // and must still be read to find its end.
            if (fds[i].revents == 0) {
                continue;
            }
            char buffer[65536];
            const ssize_t length = ::read(readers[i]->Get(), buffer, sizeof buffer);
            if (length > 0) {
                texts[i]->append(buffer, static_cast<std::size_t>(length));
            } else if (length == 0 || errno != EINTR) {
                // Length 0 means that the last write end is closed, including those inherited by
                // the child's own children. Read errors other than an interruption end the stream
                // too.
                readers[i]->Reset();
            }
        }
        if (fds[2].revents != 0) {
            // Continues where the last write stopped: after 65536 of 100000 bytes, 34464 are left.
            const ssize_t length = ::write(input.Get(), text.data() + written, text.size() - written);
            if (length > 0) {
                written += static_cast<std::size_t>(length);
            }
            // A full pipe or an interruption is tried again. Other errors, such as EPIPE from a
            // child that stopped reading, give up the rest of the input; after the last byte,
            // closing tells the child that its input has ended.
            if ((length < 0 && errno != EAGAIN && errno != EINTR) || written == text.size()) {
                input.Reset();
            }
        }
    }
    return true;
}

// Waits for the child's end until the deadline; returns its status, or nothing when it still runs.
std::optional<int> WaitUntil(pid_t pid, Clock::time_point deadline)
{
    while (true) {
        int status = 0;
        // WNOHANG gives 0 while the child runs. The status is asked for before the clock is
        // checked, so a child that has already ended is reaped even at the deadline.
        const pid_t reaped = ::waitpid(pid, &status, WNOHANG);
        if (reaped == pid) {
            return status;
        }
        if (reaped < 0 && errno != EINTR) {
            throw std::system_error(errno, std::generic_category(), "waitpid");
        }
        if (Clock::now() >= deadline) {
            return std::nullopt;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

// The negative pid addresses the whole process group, so processes the child started in it end too
// and do not linger. The pid cannot have been reused, as the child has not been reaped yet. If the
// child had already exited while another process held its output open, the status is still that of
// its own exit.
int KillAndReap(pid_t pid)
{
    ::kill(-pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

// Sets just one of the two fields: exit status 3 gives exitCode 3 and leaves signal 0, while
// SIGKILL gives signal 9 and leaves exitCode -1.
void Decode(int status, ChildResult& result)
{
    if (WIFEXITED(status)) {
        result.exitCode = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        result.signal = WTERMSIG(status);
    }
}

} // namespace

std::string ChildResult::Describe() const
{
    if (!startError.empty()) {
        return "not started: " + startError;
    }
    // Comes before the signal, since a child killed at the time-out would otherwise be described
    // as ended by signal 9.
    if (timedOut) {
        return "killed at the time-out of " + std::to_string(timeOut.count()) + " ms";
    }
    if (signal != 0) {
        return "signal " + std::to_string(signal) + " (" + strsignal(signal) + ")";
    }
    return "exit code " + std::to_string(exitCode);
}

std::ostream& operator<<(std::ostream& out, const ChildResult& result)
{
    return out << result.Describe() << "\n--- standard output ---\n"
               << result.out << "\n--- standard error ---\n"
               << result.err << "\n---";
}

ChildProcess::ChildProcess(std::vector<std::string> argv) : m_argv(std::move(argv)) {}

ChildProcess& ChildProcess::WorkingDirectory(const std::string& directory)
{
    m_directory = directory;
    return *this;
}

ChildProcess& ChildProcess::Environment(const std::string& name, const std::string& value)
{
    m_environment[name] = value;
    return *this;
}

ChildProcess& ChildProcess::Input(const std::string& text)
{
    m_input = text;
    return *this;
}

ChildProcess& ChildProcess::ErrorIntoOutput()
{
    m_errorIntoOutput = true;
    return *this;
}

ChildProcess& ChildProcess::TimeOut(std::chrono::milliseconds limit)
{
    m_timeOut = limit;
    return *this;
}

ChildResult ChildProcess::Run() const
{
    ChildResult result;
    result.timeOut = m_timeOut;
    // Checked first because argv[0] is used below as the program to start.
    if (m_argv.empty()) {
        result.startError = "no program given";
        return result;
    }
    Pipe input = MakePipe();
    Pipe out = MakePipe();
    Pipe err = m_errorIntoOutput ? Pipe() : MakePipe();
    FileActions actions;
    actions.Duplicate(input.read.Get(), STDIN_FILENO);
    actions.Duplicate(out.write.Get(), STDOUT_FILENO);
    actions.Duplicate(m_errorIntoOutput ? out.write.Get() : err.write.Get(), STDERR_FILENO);
    if (!m_directory.empty()) {
        actions.ChangeDirectory(m_directory);
    }
    const SpawnAttributes attributes;
    // Run() is const and the spawn call wants writable strings, so it works on copies, which must
    // outlive the pointer lists made from them.
    std::vector<std::string> arguments = m_argv;
    std::vector<std::string> environment = ChildEnvironment(m_environment);
    const std::vector<char*> argv = Pointers(arguments);
    const std::vector<char*> envp = Pointers(environment);
    pid_t pid = 0;
    // The error number is the return value; errno is not used.
    const int error = ::posix_spawnp(&pid, argv[0], actions.Get(), attributes.Get(), argv.data(), envp.data());
    if (error != 0) {
        result.startError = m_argv[0] + ": " + ErrorText(error);
        return result;
    }
    // This process must give up its copies of the child's ends. With out.write still open here,
    // out.read would not end and Pump() would run until the deadline.
    input.read.Reset();
    out.write.Reset();
    err.write.Reset();
    // One deadline covers both phases: if Pump() uses 119 of 120 seconds, WaitUntil() has 1 left.
    const Clock::time_point deadline = Clock::now() + m_timeOut;
    std::optional<int> status;
    if (Pump(input.write, m_input, out.read, err.read, result, deadline)) {
        // The end of both outputs is not the end of the child, which may close them and run on.
        status = WaitUntil(pid, deadline);
    }
    if (!status) {
        result.timedOut = true;
        status = KillAndReap(pid);
    }
    Decode(*status, result);
    return result;
}

} // namespace TestSupport
