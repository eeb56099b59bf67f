// SEHAdapter.cpp - the use count of the library's fault handling.
#include "Infrastructure/QorCore/SEHAdapter.h"

#include "Platform/LoadOrder.h"

namespace MSWindows {

SEHAdapter SEHAdapter::sm_Instance QOR_INIT(SEH);

SEHAdapter::SEHAdapter() : m_useCount(0) { Initialize(); }

SEHAdapter::~SEHAdapter() { Shutdown(); }

void SEHAdapter::Initialize() { ++m_useCount; }

void SEHAdapter::Shutdown()
{
    if (m_useCount > 0) {
        --m_useCount;
    }
}

} // namespace MSWindows
