// Globals.h - the registry of process-wide services, found by name and type.
#pragma once

#include "Infrastructure/QorCore/Mutex.h"
#include "Infrastructure/QorCore/ThreadAnnotations.h"
#include "Infrastructure/QorCore/Types.h"
#include "Platform/ServiceSlot.h"

#include <boost/shared_ptr.hpp>

#include <list>
#include <string>
#include <unordered_map>
#include <vector>

namespace Qor {
namespace Core {

// One entry of the registry: its key is the name followed by the type's decorated name.
class QORCORE_INTERNAL GlobalEntryBase {
public:
    explicit GlobalEntryBase(const std::string& key) : m_key(key) {}
    virtual ~GlobalEntryBase() = default;
    const std::string& GetKey() const { return m_key; }
    // Told, outside the registry's lock, right after the entry was registered and right after it
    // was unlinked (before it is destroyed).
    virtual void Linked() {}
    virtual void Unlinked() {}

private:
    std::string m_key;
};

// The entry through which the registry holds one service of type T.
template <class T> class ServiceEntry : public GlobalEntryBase {
public:
    static std::string Key(const std::string& name) { return name + RawTypeName(typeid(T)); }
    explicit ServiceEntry(const std::string& name) : GlobalEntryBase(Key(name)) {}
    virtual T* Get() const = 0;
};

// The entry that creates and owns one service of type T.
template <class T> class Global : public ServiceEntry<T> {
public:
    explicit Global(const std::string& name) : ServiceEntry<T>(name), m_service(new T) {}
    T* Get() const override { return m_service.get(); }

private:
    boost::shared_ptr<T> m_service;
};

// The entry of a service built in ServiceSlot<T>: published there while it is registered, withdrawn
// from it (and destroyed, or kept whole, as ServiceSlot.h says) when it is unlinked. Its service is
// null when the slot's storage holds another.
template <class T> class PublishedGlobal : public ServiceEntry<T> {
public:
    explicit PublishedGlobal(const std::string& name)
        : ServiceEntry<T>(name), m_service(Platform::ServiceSlot<T>::Create())
    {
    }
    T* Get() const override { return m_service; }
    void Linked() override { Platform::ServiceSlot<T>::Publish(); }
    void Unlinked() override { Platform::ServiceSlot<T>::Withdraw(); }

private:
    T* const m_service;
};

// Services in order of registration. The lock is never held while a service is constructed or
// destroyed, so services may use the registry from their constructors and destructors.
class QORCORE_INTERNAL ManagedGlobals {
public:
    // Told the key of each entry right after the registry destroyed it, outside the lock.
    using DestroyedHook = void (*)(const std::string& key);

    ManagedGlobals();
    virtual ~ManagedGlobals();
    ManagedGlobals(const ManagedGlobals&) = delete;
    ManagedGlobals& operator=(const ManagedGlobals&) = delete;

    // Creates the service (outside the lock), registers it and returns it.
    template <class T> T* Add(const std::string& name) { return AddEntry<T, Global<T>>(name); }
    // As Add, building the service in ServiceSlot<T> and publishing it there while it is
    // registered; null, registering nothing, when the slot's storage holds another service.
    template <class T> T* Publish(const std::string& name) { return AddEntry<T, PublishedGlobal<T>>(name); }
    // The service registered under the name with type T, or null.
    template <class T> T* Find(const std::string& name)
    {
        const boost::shared_ptr<GlobalEntryBase> entry = Lookup(ServiceEntry<T>::Key(name));
        const ServiceEntry<T>* service = dynamic_cast<const ServiceEntry<T>*>(entry.get());
        return service ? service->Get() : nullptr;
    }
    // Removes the entry, if any, and destroys it outside the lock.
    template <class T> void Remove(const std::string& name) { Erase(ServiceEntry<T>::Key(name)); }
    // Removes and destroys every entry, the most recently registered first.
    void DestroyAll() QOR_EXCLUDES(m_mutex);

    // The keys of the entries, in order of registration.
    std::vector<std::string> Keys() const QOR_EXCLUDES(m_mutex);
    // Replaces the hook told of destroyed entries; null for none (the default).
    void SetDestroyedHook(DestroyedHook hook) QOR_EXCLUDES(m_mutex);

private:
    template <class T, class Entry> T* AddEntry(const std::string& name)
    {
        const boost::shared_ptr<Entry> entry(new Entry(name));
        if (entry->Get() == nullptr) {
            return nullptr;
        }
        Append(entry);
        return entry->Get();
    }
    void Append(const boost::shared_ptr<GlobalEntryBase>& entry) QOR_EXCLUDES(m_mutex);
    boost::shared_ptr<GlobalEntryBase> Lookup(const std::string& key) QOR_EXCLUDES(m_mutex);
    // Unlinks the entry under `key`, if any, and destroys it outside the lock.
    void Erase(const std::string& key) QOR_EXCLUDES(m_mutex);
    // Tells an unlinked entry so, drops the registry's reference to it (destroying it unless a
    // lookup still holds it), then tells `hook`, read under the lock when the entry was unlinked.
    static void Destroy(boost::shared_ptr<GlobalEntryBase>& entry, DestroyedHook hook);

    mutable Mutex m_mutex;
    std::list<boost::shared_ptr<GlobalEntryBase>> m_entries QOR_GUARDED_BY(m_mutex);
    std::unordered_map<std::string, boost::shared_ptr<GlobalEntryBase>> m_index QOR_GUARDED_BY(m_mutex);
    DestroyedHook m_destroyedHook QOR_GUARDED_BY(m_mutex);
};

// The one registry of the process, a static object of the library built at load.
class QORCORE_INTERNAL Globals : public ManagedGlobals {
public:
    // The registry, or null before it is built and after it is destroyed.
    static Globals* Instance();

    Globals();
    ~Globals() override;
};

} // namespace Core
} // namespace Qor
