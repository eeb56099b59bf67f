// Singleton.cpp - the registry of live singletons.
#include "Infrastructure/QorCore/Singleton.h"

#include "Frame/InitOrder.h"

namespace Qor {
namespace Core {

namespace {

std::list<ISingletonRegistryEntry*> g_registry QOR_INIT(SINGLETONS);
std::recursive_mutex g_registryMutex QOR_INIT(SINGLETONS);

} // namespace

std::recursive_mutex& SingletonRegistry::Mutex() { return g_registryMutex; }

std::list<ISingletonRegistryEntry*>& SingletonRegistry::Entries() { return g_registry; }

void SingletonRegistry::Register(ISingletonRegistryEntry* entry)
{
    std::lock_guard<std::recursive_mutex> lock(Mutex());
    for (const ISingletonRegistryEntry* known : Entries()) {
        if (known == entry) {
            return;
        }
    }
    Entries().push_front(entry);
}

void SingletonRegistry::Unregister(const ISingletonRegistryEntry* entry)
{
    std::lock_guard<std::recursive_mutex> lock(Mutex());
    auto& entries = Entries();
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        if (*it == entry) {
            entries.erase(it);
            return;
        }
    }
}

void SingletonRegistry::DestroyAllSingletons()
{
    std::list<ISingletonRegistryEntry*> entries;
    {
        std::lock_guard<std::recursive_mutex> lock(Mutex());
        entries.swap(Entries());
    }
    for (ISingletonRegistryEntry* entry : entries) {
        entry->Destroy();
    }
}

} // namespace Core
} // namespace Qor
