// UnboundedWait.h - the library's wait without limit.
#pragma once

#include "Infrastructure/QorCore/Elapse.h"

namespace Qor {
namespace Core {

// An Elapse of 2147483647 Seconds, which the lock operations recognise by comparison.
inline Elapse UnboundedWait() { return Elapse(2147483647, Elapse::Seconds); }

} // namespace Core
} // namespace Qor
