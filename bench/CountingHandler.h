// CountingHandler.h - the log benchmarks' handler: counts the entries delivered to it.
#pragma once

#include "Infrastructure/QorCore/LogManager.h"

#include <atomic>

namespace Bench {

class CountingHandler : public IQorLogHandler {
public:
    void LoggerTreeChanged() override {}
    void HandleLogEntry(const QorLogEntry&) override { count.fetch_add(1, std::memory_order_relaxed); }
    std::atomic<long long> count{0};
};

// The one handler of the run, registered with the log manager on first use.
inline CountingHandler& Handler()
{
    static CountingHandler handler;
    static const bool registered = (Qor::Core::LogManager::Instance()->RegisterHandler(&handler), true);
    static_cast<void>(registered);
    return handler;
}

} // namespace Bench
