// PerformanceTimer.cpp - readings of the performance timer.
#include "Infrastructure/QorCore/PerformanceTimer.h"

#include "Infrastructure/QorCore/CodeContext.h"
#include "PerformanceTimer/PerformanceClock.h"

namespace Qor {
namespace Core {

namespace {

const char* const kLogName = "Qor.Core.PerformanceTimer";

} // namespace

PerformanceTimer::PerformanceTimer() : m_frequency(PerformanceClock::Frequency()), m_mark(PerformanceClock::Counter())
{
    if (m_frequency == 0) {
        NotSupported().RaiseError(QOR_CODE_CONTEXT(), kLogName, false);
    }
}

void PerformanceTimer::Mark()
{
    m_mark = PerformanceClock::Counter();
}

double PerformanceTimer::DiffMSec_d() const
{
    return getElapsedTicks() * 1000.0 / m_frequency;
}

std::uint32_t PerformanceTimer::DiffSec_u() const
{
    return diff_u(1);
}

std::uint32_t PerformanceTimer::DiffMSec_u() const
{
    return diff_u(1000);
}

std::uint32_t PerformanceTimer::DiffUSec_u() const
{
    return diff_u(1000000);
}

double PerformanceTimer::GetResolutionUSec() const
{
    return 1000000.0 / m_frequency;
}

int64 PerformanceTimer::getElapsedTicks() const
{
    return PerformanceClock::Counter() - m_mark;
}

std::uint32_t PerformanceTimer::diff_u(unsigned int unitsPerSecond) const
{
    if (m_frequency == 0) { // only after a NotSupported that was not thrown
        return 0;
    }
    // 128 bits: the product cannot overflow, so every reading that fits 32 bits is exact.
    const __int128 units = static_cast<__int128>(getElapsedTicks()) * unitsPerSecond / m_frequency;
    if (units < 0 || units > 0xFFFFFFFF) {
        IntegerOverflow().RaiseError(QOR_CODE_CONTEXT(), kLogName, false);
        return 0xFFFFFFFF;
    }
    return static_cast<std::uint32_t>(units);
}

} // namespace Core
} // namespace Qor

