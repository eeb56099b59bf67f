// ThreadId.cpp - thread ids from gettid, cached per thread and refreshed in a forked child.
#include "Platform/ThreadId.h"

#include "Platform/CancellationDisabled.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

namespace Qor {
namespace Platform {

namespace {

// The thread that calls fork goes on in the child under a new id.
void ForgetIdInChild() noexcept { ThreadIdCache::t_threadId = 0; }

// The kernel wakes a joiner before the ended thread has left the thread group, so a thread already
// joined can still be signalled. Such a thread has no entry under /proc any more, or its task flags
// (field 9 of its stat line, counted after the parenthesised name) carry PF_EXITING. Without /proc
// the signal test alone decides.
bool IsEnding(std::uint32_t threadId) noexcept
{
    constexpr unsigned long kPfExiting = 0x4;
    char path[64];
    std::snprintf(path, sizeof path, "/proc/self/task/%u/stat", threadId);
    const int descriptor = ::open(path, O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) {
        return errno == ENOENT && ::access("/proc/self/task", F_OK) == 0;
    }
    char line[512];
    const ssize_t length = ::read(descriptor, line, sizeof line - 1);
    ::close(descriptor);
    if (length <= 0) {
        return length == 0 || errno == ESRCH;
    }
    line[length] = '\0';
    const char* fields = std::strrchr(line, ')');
    char state = 0;
    long ignored = 0;
    unsigned long flags = 0;
    return fields != nullptr &&
           std::sscanf(fields + 1, " %c %ld %ld %ld %ld %ld %lu", &state, &ignored, &ignored, &ignored, &ignored,
                       &ignored, &flags) == 7 &&
           (flags & kPfExiting) != 0;
}

} // namespace

std::uint32_t ThreadIdCache::Fill() noexcept
{
    static const bool registered = pthread_atfork(nullptr, nullptr, &ForgetIdInChild) == 0;
    (void)registered;
    t_threadId = static_cast<std::uint32_t>(::gettid());
    return t_threadId;
}

// Reading /proc is a cancellation point, which a noexcept function must not be.
bool ThreadIsAlive(std::uint32_t threadId) noexcept
{
    const CancellationDisabled noCancellation;
    const int savedErrno = errno;
    const bool present = ::tgkill(::getpid(), static_cast<pid_t>(threadId), 0) == 0 || errno == EPERM;
    const bool alive = present && !IsEnding(threadId);
    errno = savedErrno;
    return alive;
}

} // namespace Platform
} // namespace Qor
