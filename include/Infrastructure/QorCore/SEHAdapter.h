// SEHAdapter.h - the counted installation of the library's fault handling.
#pragma once

#include "Infrastructure/QorCore/Export.h"

#include <cstdint>

namespace MSWindows {

// One static object counts the users of the library's fault handling: its construction makes the
// first Initialize, its destruction the last Shutdown.
class QORCORE_API SEHAdapter {
public:
    // Raises the use count by one.
    void Initialize();
    // Lowers the use count by one.
    void Shutdown();
    std::uint32_t GetUseCount() const { return m_useCount; }

    static SEHAdapter& Instance() { return sm_Instance; }
    static SEHAdapter sm_Instance;

    SEHAdapter& operator=(const SEHAdapter&) = default;

private:
    SEHAdapter();
    SEHAdapter(const SEHAdapter&) = default;
    ~SEHAdapter();

    std::uint32_t m_useCount;
};

} // namespace MSWindows
