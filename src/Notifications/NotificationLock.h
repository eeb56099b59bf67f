// NotificationLock.h - the process-wide lock that serialises the destruction of sources and listeners.
#pragma once

#include "Infrastructure/QorCore/Mutex.h"

namespace Qor {
namespace Core {

// Never destroyed, so destructors that run during unload can still take it.
Mutex& GlobalNotificationLock();

} // namespace Core
} // namespace Qor
