// PerformanceTimer.h - measures short intervals on the monotonic high-resolution counter.
#pragma once

#include "Infrastructure/QorCore/Error.h"
#include "Infrastructure/QorCore/Export.h"
#include "Infrastructure/QorCore/Types.h"

#include <cstdint>

namespace Qor {
namespace Core {

// Time since a mark on the high-resolution counter. The mark is taken at construction and again by
// each Mark; readings do not move it, and a copy measures from the same mark. No locks: Mark must
// not race with readings of the same timer.
class QORCORE_API PerformanceTimer {
public:
    QOR_ERROR_CLASS(NotSupported, HardwareError, AlertInfo::eERROR, "Hardware does not support a performance timer");
    QOR_ERROR_CLASS(IntegerOverflow, LogicError, AlertInfo::eERROR, "Value cannot fit in 32 bits");

    // Reads the counter's frequency and marks the current moment; raises NotSupported under
    // "Qor.Core.PerformanceTimer" when the system has no high-resolution counter.
    PerformanceTimer();

    // Marks the current counter value.
    void Mark();

    // Milliseconds since the mark, with fractions.
    double DiffMSec_d() const;

    // Whole seconds, milliseconds or microseconds since the mark (fractions dropped, computed
    // exactly); a value that does not fit 32 unsigned bits raises IntegerOverflow under
    // "Qor.Core.PerformanceTimer".
    std::uint32_t DiffSec_u() const;
    std::uint32_t DiffMSec_u() const;
    std::uint32_t DiffUSec_u() const;

    // The length of one counter tick in microseconds.
    double GetResolutionUSec() const;

private:
    int64 getElapsedTicks() const;
    std::uint32_t diff_u(unsigned int unitsPerSecond) const;

    int64 m_frequency;
    int64 m_mark;
};

} // namespace Core
} // namespace Qor
