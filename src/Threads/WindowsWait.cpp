// WindowsWait.cpp - time-out conversion and result checks of the Windows-shaped waits.
#include "Threads/WindowsWait.h"

#include "Infrastructure/QorCore/Error.h"
#include "Platform/ErrorText.h"
#include "Platform/WaitResult.h"

namespace Qor {
namespace Core {

// Turns an Elapse into the 32-bit time-out of a wait, and the wait's outcome into true, false or a
// raised OSError.
std::uint32_t WaitMilliseconds(const Elapse& timeout)
{
    const double milliseconds = timeout.GetElapsed(Elapse::Milliseconds);
    // The step through uint64 gives the modulo 2^32: converting a double too large for uint32_t
    // directly to that type is undefined.
    return milliseconds > 0 ? static_cast<std::uint32_t>(static_cast<uint64>(milliseconds)) : 0;
}

bool CheckWaitResult(const Platform::WaitOutcome& outcome, const WaitFailureTexts& texts, const CodeContext& context,
                     const std::string& logName)
{
    std::string message;
    switch (outcome.result) {
    case Platform::WAIT_OBJECT_0:
        return true;
    case Platform::WAIT_TIMEOUT:
        if (!texts.timedOut) {
            return false;
        }
        message = texts.timedOut;
        break;
    case Platform::WAIT_ABANDONED:
        message = texts.abandoned;
        break;
    case Platform::WAIT_FAILED:
        message = Platform::ErrorMessage(outcome.error);
        break;
    default:
        message = texts.unknown;
        break;
    }
    // Only failures get here; the false below serves a RaiseError that returns.
    OSError(message).RaiseError(context, logName, false);
    return false;
}

} // namespace Core
} // namespace Qor
