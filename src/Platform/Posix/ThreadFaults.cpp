// ThreadFaults.cpp - the per-thread part of turning machine faults into errors.
#include "Platform/ThreadFaults.h"

namespace Qor {
namespace Platform {

void BeginThreadFaultTranslation() noexcept {}

void EndThreadFaultTranslation() noexcept {}

} // namespace Platform
} // namespace Qor
