// SEHAdapter.h - the counted installation of the library's fault handling.
#pragma once

#include "Infrastructure/QorCore/Export.h"

#include <cstdint>

namespace Qor {
namespace Platform {
struct EXCEPTION_POINTERS;
} // namespace Platform
} // namespace Qor

namespace MSWindows {

// One static object counts the users of the library's fault handling: its construction makes the
// first Initialize, its destruction the last Shutdown. The count is signed: a Shutdown without an
// Initialize takes it below 0, and a later Initialize then only raises it.
class QORCORE_API SEHAdapter {
public:
    // At the count 0 sets the error mode 0x8007, installs the translator on the calling thread and
    // the unhandled-exception filter, keeping what they replace; then raises the count by one.
    void Initialize();
    // Lowers the count by one; at 0 puts back the kept filter, translator (on the calling thread)
    // and error mode, in this order.
    void Shutdown();
    std::int32_t GetUseCount() const { return m_useCount; }

    static SEHAdapter& Instance() { return sm_Instance; }
    static SEHAdapter sm_Instance;

    SEHAdapter& operator=(const SEHAdapter&) = default;

private:
    SEHAdapter();
    SEHAdapter(const SEHAdapter&) = default;
    ~SEHAdapter();

    typedef void (*Translator)(unsigned int, Qor::Platform::EXCEPTION_POINTERS*);
    typedef long (*Filter)(Qor::Platform::EXCEPTION_POINTERS*);

    std::int32_t m_useCount;
    std::uint32_t m_previousErrorMode;
    Translator m_previousTranslator;
    Filter m_previousFilter;
};

} // namespace MSWindows
