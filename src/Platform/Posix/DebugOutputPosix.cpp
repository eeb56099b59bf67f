// DebugOutputPosix.cpp - debug output to syslog and, under a debugger, to standard error.
#include "Platform/DebugOutputHost.h"

#include "Platform/CancellationDisabled.h"
#include "Platform/DescriptorIO.h"

#include <cstring>
#include <fcntl.h>
#include <syslog.h>
#include <unistd.h>

namespace Qor {
namespace Platform {

namespace {

// Whether a tracer is attached: "TracerPid:" in /proc/self/status is not 0. Read with plain
// system calls, since this may run inside exit handlers.
bool DebuggerAttached() noexcept
{
    const int fd = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    char buffer[4096];
    const ssize_t length = ::read(fd, buffer, sizeof buffer - 1);
    ::close(fd);
    if (length <= 0) {
        return false;
    }
    buffer[length] = '\0';
    const char* tracer = std::strstr(buffer, "TracerPid:");
    if (tracer == nullptr) {
        return false;
    }
    tracer += std::strlen("TracerPid:");
    while (*tracer == ' ' || *tracer == '\t') {
        ++tracer;
    }
    return *tracer != '0' && *tracer != '\0';
}

} // namespace

namespace Host {

// syslog and the reads are cancellation points, which a noexcept function must not be: a failed
// assertion inside a task that is being killed would end the process.
void WriteDebugText(const std::string& text) noexcept
{
    const CancellationDisabled noCancellation;
    // The text is never the format: file names and expressions may contain '%'.
    ::syslog(LOG_USER | LOG_DEBUG, "%s", text.c_str());
    if (DebuggerAttached()) {
        WriteAll(STDERR_FILENO, text.data(), text.size());
    }
}

} // namespace Host

} // namespace Platform
} // namespace Qor
