// Cancellation.cpp - cancellation on POSIX threads: glibc unwinds a cancelled thread with
// abi::__forced_unwind.
#include "Platform/CancellationDisabled.h"

#include <cxxabi.h>
#include <exception>
#include <pthread.h>

namespace Qor {
namespace Platform {

// The runtime's unwinding exception has no object, so binding it to a reference is exempt from
// the sanitizer's null check here and below.
__attribute__((no_sanitize("null"))) void RethrowIfCancellation()
{
    try {
        throw;
    } catch (abi::__forced_unwind&) {
        throw;
    } catch (...) {
    }
}

__attribute__((no_sanitize("null"))) std::string CurrentExceptionText(const char* unknown)
{
    try {
        throw;
    } catch (abi::__forced_unwind&) {
        throw;
    } catch (const std::exception& exception) {
        return exception.what();
    } catch (...) {
        return unknown;
    }
}

CancellationDisabled::CancellationDisabled() noexcept : m_previous(PTHREAD_CANCEL_ENABLE)
{
    pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, &m_previous);
}

CancellationDisabled::~CancellationDisabled() { pthread_setcancelstate(m_previous, nullptr); }

} // namespace Platform
} // namespace Qor
