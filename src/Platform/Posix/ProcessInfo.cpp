// ProcessInfo.cpp - process and machine facts from /proc, getcwd, chdir, uname and /etc/os-release.
#include "Platform/ProcessInfo.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <sys/utsname.h>
#include <unistd.h>
#include <vector>

namespace Qor {
namespace Platform {

// Answers questions about the running process, its threads and the machine from /proc, system
// calls and /etc/os-release. A failed lookup yields a fallback, such as an empty string, an empty
// optional, 0 for a start time or 1 for the processor count. The only state kept between calls is
// the start time that each thread caches for itself.
std::string ExecutablePath()
{
    for (std::size_t size = 256;; size *= 2) {
        std::vector<char> buffer(size);
        const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (length < 0) {
            return std::string();
        }
        // readlink cuts a long path without an error, so a full buffer may hold only part of it:
        // 256 bytes in 256 lead to another try with 512.
        if (static_cast<std::size_t>(length) < buffer.size()) {
            return std::string(buffer.data(), static_cast<std::size_t>(length));
        }
    }
}

// The buffer grows until the text fits.
std::optional<std::string> WorkingDirectory()
{
    std::string buffer(256, '\0');
    while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
        if (errno != ERANGE) {
            return std::nullopt;
        }
        buffer.resize(buffer.size() * 2);
    }
    buffer.resize(buffer.find('\0'));
    return buffer;
}

bool SetWorkingDirectory(const std::string& hostPath) { return ::chdir(hostPath.c_str()) == 0; }

std::string HostName()
{
    char buffer[HOST_NAME_MAX + 1] = {};
    // The last byte is kept from the call and stays zero, so the name is terminated even if it was
    // cut.
    if (::gethostname(buffer, sizeof buffer - 1) != 0) {
        return std::string();
    }
    return buffer;
}

namespace {

std::string PrettyDistributionName()
{
    std::ifstream release("/etc/os-release");
    std::string line;
    const std::string key = "PRETTY_NAME=";
    while (std::getline(release, line)) {
        if (line.compare(0, key.size(), key) == 0) {
            std::string value = line.substr(key.size());
            // The length check keeps a lone quote from counting as both ends of a pair.
            if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
                value = value.substr(1, value.size() - 2);
            }
            return value;
        }
    }
    return std::string();
}

} // namespace

std::string OperatingSystemName()
{
    struct utsname names {};
    const std::string kernel = ::uname(&names) == 0 ? std::string(names.sysname) + " " + names.release : "Linux";
    const std::string distribution = PrettyDistributionName();
    return distribution.empty() ? kernel : distribution + " " + kernel;
}

std::uint32_t ProcessId() noexcept { return static_cast<std::uint32_t>(::getpid()); }

std::uint32_t ProcessorCount() noexcept
{
    const long count = ::sysconf(_SC_NPROCESSORS_ONLN);
    return count > 0 ? static_cast<std::uint32_t>(count) : 1u;
}

std::uint64_t ThreadStartTime(std::uint32_t threadId)
{
    std::ifstream stat("/proc/self/task/" + std::to_string(threadId) + "/stat");
    std::string text;
    if (!std::getline(stat, text)) {
        return 0;
    }
    // The command name (field 2) may hold blanks and parentheses: count fields after its last ')'.
    const std::size_t close = text.rfind(')');
    if (close == std::string::npos) {
        return 0;
    }
    std::size_t at = close + 1;
    // at starts on the blank before field 3, and each step moves it to the blank before the next
    // field. After 19 steps it stands before field 22, the start time in clock ticks since boot.
    for (int field = 3; field < 22 && at != std::string::npos; ++field) {
        at = text.find(' ', at + 1);
    }
    return at == std::string::npos ? 0 : std::strtoull(text.c_str() + at + 1, nullptr, 10);
}

std::uint64_t CurrentThreadStartTime()
{
    thread_local std::uint64_t t_startTime = 0;
    // 0 stands for not known yet, so a failed lookup is tried again at the next call.
    if (t_startTime == 0) {
        t_startTime = ThreadStartTime(static_cast<std::uint32_t>(::gettid()));
    }
    return t_startTime;
}

} // namespace Platform
} // namespace Qor
