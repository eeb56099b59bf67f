// LogManagerInternals.h - what the library and its tests reach of the log manager's queue (internal).
#pragma once

#include "Infrastructure/QorCore/Elapse.h"
#include "Infrastructure/QorCore/Export.h"
#include "Infrastructure/QorCore/LogManager.h"

#include <cstddef>
#include <cstdint>

namespace Qor {
namespace Core {

class QORCORE_INTERNAL LogManagerInternals {
public:
    // Entries refused because the queue was full.
    static std::uint64_t DroppedEntries(const LogManager& manager);
    static std::size_t QueuedEntries(LogManager& manager);
    // Waits at most `timeout` until every entry queued before the call has been taken by the
    // writer (delivered, or discarded while unloading); true when it has. True at once on the
    // writer thread and with buffering off.
    static bool WaitUntilDelivered(LogManager& manager, const Elapse& timeout);
    static boost::shared_ptr<Thread> Writer(const LogManager& manager);
    // Writes an entry of the text through the manager, as a logger of the path does.
    static void Write(LogManager& manager, QorLogSeverityEnum severity, const std::string& path, const std::string& text);
};

} // namespace Core
} // namespace Qor
