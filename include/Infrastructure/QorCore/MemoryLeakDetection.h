// MemoryLeakDetection.h - the leak-detection scope and markers that the library exports for its clients.
#pragma once

#include "Infrastructure/QorCore/Export.h"

namespace Qor {
namespace Core {
namespace Memory {

// A scope around an allocation meant to live until the process ends; does nothing here.
class QORCORE_API MemoryLeakDetection {
public:
    explicit MemoryLeakDetection(bool) : m_flag(false) {}
    virtual ~MemoryLeakDetection() = default;

private:
    [[maybe_unused]] bool m_flag;
};

// A marker that turns leak reporting off or on; keeps nothing.
class QORCORE_API MemoryLeakDetectOnOff {
public:
    explicit MemoryLeakDetectOnOff(bool) {}
    virtual ~MemoryLeakDetectOnOff() = default;
};

} // namespace Memory

// Built while the library loads, around the unit-carrying constants (DisableLeak before them,
// EnableLeak after).
QORCORE_API extern const Memory::MemoryLeakDetectOnOff DisableLeak;
QORCORE_API extern const Memory::MemoryLeakDetectOnOff EnableLeak;

} // namespace Core
} // namespace Qor
