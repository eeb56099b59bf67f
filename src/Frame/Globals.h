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

// The entry that creates and owns one service of type T.
template <class T> class Global : public GlobalEntryBase {
public:
    static std::string Key(const std::string& name) { return name + RawTypeName(typeid(T)); }
    explicit Global(const std::string& name) : GlobalEntryBase(Key(name)), m_service(new T) {}
    T* Get() const { return m_service.get(); }

private:
    boost::shared_ptr<T> m_service;
};

// An entry whose service is published in ServiceSlot<T> while it is registered.
template <class T> class PublishedGlobal : public Global<T> {
public:
    using Global<T>::Global;
    void Linked() override { Platform::ServiceSlot<T>::Publish(this->Get()); }
    void Unlinked() override { Platform::ServiceSlot<T>::Withdraw(this->Get()); }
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
    // As Add, publishing the service in ServiceSlot<T> while it is registered.
    template <class T> T* Publish(const std::string& name) { return AddEntry<T, PublishedGlobal<T>>(name); }
    // The service registered under the name with type T, or null.
    template <class T> T* Find(const std::string& name)
    {
        const boost::shared_ptr<GlobalEntryBase> entry = Lookup(Global<T>::Key(name));
        const Global<T>* global = dynamic_cast<const Global<T>*>(entry.get());
        return global ? global->Get() : nullptr;
    }
    // Removes the entry, if any, and destroys it outside the lock.
    template <class T> void Remove(const std::string& name) { Erase(Global<T>::Key(name)); }
    // Removes and destroys every entry, the most recently registered first.
    void DestroyAll() QOR_EXCLUDES(m_mutex);

    // The keys of the entries, in order of registration.
    std::vector<std::string> Keys() const QOR_EXCLUDES(m_mutex);
    // Replaces the hook told of destroyed entries; null for none (the default).
    void SetDestroyedHook(DestroyedHook hook) QOR_EXCLUDES(m_mutex);

private:
    template <class T, class Entry> T* AddEntry(const std::string& name)
    {
        boost::shared_ptr<GlobalEntryBase> entry(new Entry(name));
        Append(entry);
        return static_cast<Entry*>(entry.get())->Get();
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
