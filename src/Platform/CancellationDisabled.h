// CancellationDisabled.h - a scope in which the calling thread cannot be cancelled.
#pragma once

#include "Infrastructure/QorCore/Cancellation.h"
#include "Infrastructure/QorCore/Export.h"

namespace Qor {
namespace Platform {

// Disables cancellation of the calling thread for its lifetime and restores the previous state
// after. Wraps noexcept paths (destructors, writers of last words) that may reach a cancellation
// point, so that a pending cancellation waits until the path is left.
class QORCORE_INTERNAL CancellationDisabled {
public:
    CancellationDisabled() noexcept;
    ~CancellationDisabled();
    CancellationDisabled(const CancellationDisabled&) = delete;
    CancellationDisabled& operator=(const CancellationDisabled&) = delete;

private:
    int m_previous;
};

} // namespace Platform
} // namespace Qor
