// CurrentErrors.cpp - the last error raised on each thread.
#include "Infrastructure/QorCore/CurrentErrors.h"

#include "Infrastructure/QorCore/ProcessFlags.h"
#include "Infrastructure/QorCore/Lock.h"
#include "Infrastructure/QorCore/Thread.h"
#include "Platform/ServiceSlot.h"
#include "Threads/UnboundedWait.h"

namespace Qor {
namespace Core {

// Keeps a copy of the latest error for each thread, keyed by thread id under one mutex. Both Set
// and Get do nothing once the slot refuses the call or the library is unloading.
CurrentErrors::CurrentErrors() = default;

CurrentErrors::~CurrentErrors() = default;

CurrentErrors* CurrentErrors::Instance() { return Platform::ServiceSlot<CurrentErrors>::Get(); }

void CurrentErrors::Set(const Error& error)
{
    const Platform::ServiceSlot<CurrentErrors>::Call call(this);
    if (!call || IsUnloading()) {
        return;
    }
    Lock lock(m_mutex, UnboundedWait());
    // Indexing makes the thread's entry on its first error; later errors overwrite it.
    m_errors[Thread::GetCurrentId()].Copy(error, false);
}

bool CurrentErrors::Get(Error& out) const
{
    const Platform::ServiceSlot<CurrentErrors>::Call call(this);
    if (!call || IsUnloading()) {
        return false;
    }
    Lock lock(m_mutex, UnboundedWait());
    auto it = m_errors.find(Thread::GetCurrentId());
    if (it == m_errors.end()) {
        // A thread without an entry gets the first one in the map, which belongs to another
        // thread. False is returned when the map is empty.
        it = m_errors.begin();
    }
    if (it == m_errors.end()) {
        return false;
    }
    out.Copy(it->second, false);
    return true;
}

} // namespace Core
} // namespace Qor
