// Singleton.h - lazily created singletons, destroyed together when the library shuts down.
#pragma once

#include "Infrastructure/QorCore/Lock.h"

#include <atomic>

namespace Qor {
namespace Core {

// What the singleton registry destroys.
class QORCORE_API ISingletonRegistryEntry {
public:
    virtual ~ISingletonRegistryEntry() = default;
    virtual void Destroy() = 0;
};

// The registry of live singletons, most recently registered first.
class QORCORE_API SingletonRegistry {
public:
    // Registers `entry` once (at the front).
    static void Register(ISingletonRegistryEntry* entry);
    static void Unregister(const ISingletonRegistryEntry* entry);
    // Empties the registry, then destroys each former entry, the most recently registered first,
    // without the registry's lock. An exception from one Destroy ends the loop and passes to the
    // caller; the entries not reached stay alive but are no longer registered.
    static void DestroyAllSingletons();

private:
    SingletonRegistry() = delete;
};

// The base of a lazily created singleton of class T (which derives from Singleton<T>). Lock order:
// the singleton's own mutex before the registry's.
template <class T> class Singleton : public ISingletonRegistryEntry {
public:
    // The one object, created on first use.
    static T* Instance()
    {
        Qor::Core::Lock lock(InstanceMutex(), Elapse(2147483647, Elapse::Seconds));
        T* object = m_singleton.load();
        if (object == nullptr) {
            object = new T;
            m_singleton.store(object);
        }
        return object;
    }
    static bool IsInstantiated() { return m_singleton.load() != nullptr; }

    Singleton(const Singleton&) {}
    Singleton& operator=(const Singleton&) { return *this; }

protected:
    Singleton() { SingletonRegistry::Register(this); }
    ~Singleton() override { SingletonRegistry::Unregister(this); }

    // Deletes the object held, if any.
    void Destroy() override
    {
        Qor::Core::Lock lock(InstanceMutex(), Elapse(2147483647, Elapse::Seconds));
        delete m_singleton.exchange(nullptr);
    }

private:
    // Deliberately leaked: the unload path still locks it after function-local statics are gone.
    static Qor::Core::Mutex& InstanceMutex()
    {
        static Qor::Core::Mutex& mutex = *new Qor::Core::Mutex;
        return mutex;
    }

    // A plain owning pointer: trivially destructible, so it outlives the unload handler.
    static std::atomic<T*> m_singleton;
};

template <class T> std::atomic<T*> Singleton<T>::m_singleton{nullptr};

} // namespace Core
} // namespace Qor
