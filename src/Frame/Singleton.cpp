// Singleton.cpp - the registry of live singletons.
#include "Infrastructure/QorCore/Singleton.h"

#include "Infrastructure/QorCore/ThreadAnnotations.h"
#include "Platform/LoadOrder.h"
#include "Threads/UnboundedWait.h"

#include <algorithm>
#include <list>

namespace Qor {
namespace Core {

namespace {

// The live singletons, most recently registered first, and their lock; the list is built first.
struct Registry {
    std::list<ISingletonRegistryEntry*> entries QOR_GUARDED_BY(mutex);
    Mutex mutex;
};

Registry g_registry QOR_INIT(SINGLETONS);

} // namespace

void SingletonRegistry::Register(ISingletonRegistryEntry* entry)
{
    Lock lock(g_registry.mutex, UnboundedWait());
    auto& entries = g_registry.entries;
    // Registering an entry twice leaves it listed once, so one run calls its Destroy once.
    if (std::find(entries.begin(), entries.end(), entry) == entries.end()) {
        entries.push_front(entry);
    }
}

void SingletonRegistry::Unregister(const ISingletonRegistryEntry* entry)
{
    Lock lock(g_registry.mutex, UnboundedWait());
    auto& entries = g_registry.entries;
    const auto it = std::find(entries.begin(), entries.end(), entry);
    // Finding nothing is normal: DestroyAllSingletons may already have taken the entry out of the
    // list.
    if (it != entries.end()) {
        entries.erase(it);
    }
}

void SingletonRegistry::DestroyAllSingletons()
{
    std::list<ISingletonRegistryEntry*> entries;
    {
        Lock lock(g_registry.mutex, UnboundedWait());
        // The swap empties the registry in one step, and Destroy then runs without the lock, so it
        // may register or unregister entries. One registered meanwhile joins the new list and is
        // not destroyed by this run.
        entries.swap(g_registry.entries);
    }
    for (ISingletonRegistryEntry* entry : entries) {
        // If this throws, the entries after it are never destroyed, though they have already left
        // the registry.
        entry->Destroy();
    }
}

} // namespace Core
} // namespace Qor
