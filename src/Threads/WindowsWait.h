// WindowsWait.h - time-outs and results of the Windows-shaped waits that conditions and semaphores make.
#pragma once

#include "Infrastructure/QorCore/CodeContext.h"
#include "Infrastructure/QorCore/Elapse.h"

#include <cstdint>
#include <string>

namespace Qor {
namespace Core {

// The time-out of a Windows wait: whole milliseconds truncated toward zero, a negative span as 0,
// taken modulo 2^32 (so the unbounded wait becomes 4294966296 ms).
QORCORE_INTERNAL std::uint32_t WaitMilliseconds(const Elapse& timeout);

// As WaitMilliseconds, but the unbounded wait (2147483647 Seconds) waits without limit.
QORCORE_INTERNAL std::uint32_t LockMilliseconds(const Elapse& timeout);

// The messages of the failed results of one kind of wait. A null `timedOut` makes a time-out a
// plain false result.
struct WaitFailureTexts {
    const char* timedOut;
    const char* abandoned;
    const char* unknown;
};

// For a result other than WAIT_OBJECT_0: false for a time-out without text; every other result
// raises an OSError under `logName` with the texts' message, or for WAIT_FAILED the system's text
// of `error` (the errno the wait left), and returns false should the raise return. Callers test
// for success first, so that the code context is built only for a failure.
QORCORE_INTERNAL bool RaiseWaitFailure(std::uint32_t result, int error, const WaitFailureTexts& texts,
                                      const CodeContext& context, const std::string& logName);

} // namespace Core
} // namespace Qor
