// ThreadId.cpp - thread ids from gettid, cached per thread and refreshed in a forked child.
#include "Platform/ThreadId.h"

#include <cerrno>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

namespace Qor {
namespace Platform {

namespace {

// Read on every lock operation: the initial-exec model avoids a __tls_get_addr call per read
// (four bytes fit glibc's static TLS reserve also when the library is loaded with dlopen).
__attribute__((tls_model("initial-exec"))) thread_local std::uint32_t t_threadId = 0;

// The thread that calls fork goes on in the child under a new id.
void ForgetIdInChild() noexcept { t_threadId = 0; }

} // namespace

std::uint32_t CurrentThreadId() noexcept
{
    if (t_threadId == 0) {
        static const bool registered = pthread_atfork(nullptr, nullptr, &ForgetIdInChild) == 0;
        (void)registered;
        t_threadId = static_cast<std::uint32_t>(::gettid());
    }
    return t_threadId;
}

bool ThreadIsAlive(std::uint32_t threadId) noexcept
{
    const int savedErrno = errno;
    const bool alive = ::tgkill(::getpid(), static_cast<pid_t>(threadId), 0) == 0 || errno == EPERM;
    errno = savedErrno;
    return alive;
}

} // namespace Platform
} // namespace Qor
