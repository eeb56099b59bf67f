// ServiceSlot.h - where a process-wide service is found.
//
// The one way to find a service: its static Instance() returns ServiceSlot<T>::Get(). The process's
// registry of globals publishes each service right after registering it and withdraws it right
// before removing it, so Get() is null before the service is registered, after its removal has
// begun, and for any other object of type T (a test's own manager is never published). The pointer
// is not kept alive: use it while the service cannot go away.
#pragma once

#include <atomic>

namespace Qor {
namespace Platform {

template <class T> class ServiceSlot {
public:
    static T* Get() noexcept { return s_instance.load(std::memory_order_acquire); }
    static void Publish(T* service) noexcept { s_instance.store(service, std::memory_order_release); }
    // Empties the slot if it still holds `service`.
    static void Withdraw(T* service) noexcept { s_instance.compare_exchange_strong(service, nullptr); }

private:
    static std::atomic<T*> s_instance;
};

template <class T> std::atomic<T*> ServiceSlot<T>::s_instance{nullptr};

} // namespace Platform
} // namespace Qor
