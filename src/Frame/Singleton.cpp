// Singleton.cpp - the registry of live singletons.
#include "Infrastructure/QorCore/Singleton.h"

#include "Frame/InitOrder.h"
#include "Threads/UnboundedWait.h"

#include <algorithm>

namespace Qor {
namespace Core {

namespace {

std::list<ISingletonRegistryEntry*> g_registry QOR_INIT(SINGLETONS);
Mutex g_registryMutex QOR_INIT(SINGLETONS);

} // namespace

Mutex& SingletonRegistry::RegistryMutex() { return g_registryMutex; }

std::list<ISingletonRegistryEntry*>& SingletonRegistry::Entries() { return g_registry; }

void SingletonRegistry::Register(ISingletonRegistryEntry* entry)
{
    Lock lock(RegistryMutex(), UnboundedWait());
    auto& entries = Entries();
    if (std::find(entries.begin(), entries.end(), entry) == entries.end()) {
        entries.push_front(entry);
    }
}

void SingletonRegistry::Unregister(const ISingletonRegistryEntry* entry)
{
    Lock lock(RegistryMutex(), UnboundedWait());
    auto& entries = Entries();
    const auto it = std::find(entries.begin(), entries.end(), entry);
    if (it != entries.end()) {
        entries.erase(it);
    }
}

void SingletonRegistry::DestroyAllSingletons()
{
    std::list<ISingletonRegistryEntry*> entries;
    {
        Lock lock(RegistryMutex(), UnboundedWait());
        entries.swap(Entries());
    }
    for (ISingletonRegistryEntry* entry : entries) {
        entry->Destroy();
    }
}

} // namespace Core
} // namespace Qor
