// WindowsWait.h - time-outs and results of the Windows-shaped waits that conditions and semaphores make.
#pragma once

#include "Infrastructure/QorCore/CodeContext.h"
#include "Infrastructure/QorCore/Elapse.h"
#include "Platform/WaitResult.h"
#include "Threads/UnboundedWait.h"

#include <cstdint>
#include <string>

namespace Qor {
namespace Core {

// The time-out of a Windows wait: whole milliseconds truncated toward zero, a negative span as 0,
// taken modulo 2^32 (so the unbounded wait becomes 4294966296 ms).
QORCORE_INTERNAL std::uint32_t WaitMilliseconds(const Elapse& timeout);

// As WaitMilliseconds, but the unbounded wait (2147483647 Seconds) waits without limit. Inline:
// the unbounded wait is the time-out of every scope lock.
inline std::uint32_t LockMilliseconds(const Elapse& timeout)
{
    return IsUnboundedWait(timeout) ? Platform::INFINITE : WaitMilliseconds(timeout);
}

// The messages of the failed results of one kind of wait. A null `timedOut` makes a time-out a
// plain false result.
struct WaitFailureTexts {
    const char* timedOut;
    const char* abandoned;
    const char* unknown;
};

// True for WAIT_OBJECT_0, false for a time-out without text. Every other result raises an OSError
// under `logName`: the texts' message, or for WAIT_FAILED the system's text of the wait's error.
QORCORE_INTERNAL bool CheckWaitResult(const Platform::WaitOutcome& outcome, const WaitFailureTexts& texts,
                                      const CodeContext& context, const std::string& logName);

} // namespace Core
} // namespace Qor

// CheckWaitResult, building the code context of the place only when the result is a failure: waits
// sit on every lock path, also on the paths that build code contexts.
#define QOR_CHECK_WAIT(outcome, texts, logName)                                                     \
    ((outcome).result == ::Qor::Platform::WAIT_OBJECT_0                                            \
         ? true                                                                                    \
         : ((outcome).result == ::Qor::Platform::WAIT_TIMEOUT && (texts).timedOut == nullptr)      \
               ? false                                                                             \
               : ::Qor::Core::CheckWaitResult(outcome, texts, QOR_CODE_CONTEXT(), logName))
