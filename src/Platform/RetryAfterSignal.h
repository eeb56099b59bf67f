// RetryAfterSignal.h - the retry of a system call that a signal interrupted (EINTR).
#pragma once

#include <cerrno>

namespace Qor {
namespace Platform {

// Calls `call(arguments...)` again for as long as it returns `failure` with errno EINTR, and
// returns its last result with the errno it left. For calls that set errno whenever they fail.
template <class Failure, class Call, class... Arguments>
auto RetryAfterSignal(const Failure& failure, const Call& call, const Arguments&... arguments)
    -> decltype(call(arguments...))
{
    for (;;) {
        const auto result = call(arguments...);
        if (!(result == failure) || errno != EINTR) {
            return result;
        }
    }
}

} // namespace Platform
} // namespace Qor
