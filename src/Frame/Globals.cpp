// Globals.cpp - the registry of process-wide services.
#include "Frame/Globals.h"

#include "Infrastructure/QorCore/AlertManager.h"
#include "Infrastructure/QorCore/CurrentErrors.h"
#include "Infrastructure/QorCore/Lock.h"
#include "Infrastructure/QorCore/LogManager.h"
#include "Infrastructure/QorCore/System.h"
#include "Platform/LoadOrder.h"
#include "Threads/UnboundedWait.h"

#include <atomic>

namespace Qor {
namespace Core {

// Keeps the process's services in a list, which fixes the order of destruction, and in an index by
// key, which serves lookups; one mutex guards both. Entries are linked and unlinked under the
// lock, but told of it and released outside it. The single registry object publishes the core
// services as it is built and destroys them, newest first, as it goes.
ManagedGlobals::ManagedGlobals() : m_destroyedHook(nullptr) {}

ManagedGlobals::~ManagedGlobals() { DestroyAll(); }

void ManagedGlobals::Append(const boost::shared_ptr<GlobalEntryBase>& entry)
{
    {
        Lock lock(m_mutex, UnboundedWait());
        m_entries.push_back(entry);
        // A duplicate key redirects lookups to the newer entry; the older one stays in the list
        // until DestroyAll reaches it.
        m_index[entry->GetKey()] = entry;
    }
    entry->Linked();
}

boost::shared_ptr<GlobalEntryBase> ManagedGlobals::Lookup(const std::string& key)
{
    Lock lock(m_mutex, UnboundedWait());
    const auto it = m_index.find(key);
    return it == m_index.end() ? boost::shared_ptr<GlobalEntryBase>() : it->second;
}

void ManagedGlobals::Erase(const std::string& key)
{
    boost::shared_ptr<GlobalEntryBase> entry;
    DestroyedHook hook = nullptr;
    {
        Lock lock(m_mutex, UnboundedWait());
        const auto it = m_index.find(key);
        if (it == m_index.end()) {
            return;
        }
        // This reference keeps the entry alive past both removals, so no service destructor runs
        // under the lock.
        entry = it->second;
        m_index.erase(it);
        m_entries.remove(entry);
        hook = m_destroyedHook;
    }
    Destroy(entry, hook);
}

void ManagedGlobals::DestroyAll()
{
    // Takes one entry per pass and reads the list afresh each time, so a service that a destructor
    // registers is destroyed too.
    for (;;) {
        boost::shared_ptr<GlobalEntryBase> last;
        DestroyedHook hook = nullptr;
        {
            Lock lock(m_mutex, UnboundedWait());
            if (m_entries.empty()) {
                return;
            }
            last = m_entries.back();
            m_entries.pop_back();
            m_index.erase(last->GetKey());
            hook = m_destroyedHook;
        }
        Destroy(last, hook);
    }
}

std::vector<std::string> ManagedGlobals::Keys() const
{
    Lock lock(m_mutex, UnboundedWait());
    std::vector<std::string> keys;
    keys.reserve(m_entries.size());
    for (const auto& entry : m_entries) {
        keys.push_back(entry->GetKey());
    }
    return keys;
}

void ManagedGlobals::SetDestroyedHook(DestroyedHook hook)
{
    Lock lock(m_mutex, UnboundedWait());
    m_destroyedHook = hook;
}

void ManagedGlobals::Destroy(boost::shared_ptr<GlobalEntryBase>& entry, DestroyedHook hook)
{
    entry->Unlinked();
    // Copied because the reset may destroy the entry that owns the string, and the hook needs it
    // afterwards.
    const std::string key = entry->GetKey();
    entry.reset();
    if (hook != nullptr) {
        hook(key);
    }
}

namespace {

// True only while the registry object is alive; constant-initialised, so load-time code that runs
// before the registry is built reads false.
std::atomic<bool> g_globalsAlive{false};

} // namespace

Globals g_globals QOR_INIT(GLOBALS);

Globals::Globals()
{
    // Set before the first Publish, so that a service's constructor already gets the registry from
    // Instance().
    g_globalsAlive.store(true);
    // Destruction reverses this order: LogManager goes first and System last.
    Publish<System>("System");
    Publish<CurrentErrors>("CurrentErrors");
    Publish<AlertManager>("AlertManager");
    Publish<LogManager>("LogManager");
}

Globals::~Globals()
{
    // Runs while the flag is still true, so service destructors can still reach the registry.
    DestroyAll();
    g_globalsAlive.store(false);
}

Globals* Globals::Instance() { return g_globalsAlive.load() ? &g_globals : nullptr; }

} // namespace Core
} // namespace Qor
