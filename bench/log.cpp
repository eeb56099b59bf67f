// Benchmarks of logging: synchronous delivery (buffering off) to a counting handler, and a
// filtered-out write, with the library initialised once for the whole run.
#include "Infrastructure/QorCore/Library.h"
#include "Infrastructure/QorCore/LogManager.h"

#include <benchmark/benchmark.h>

#include <atomic>

using Qor::Core::LogManager;
using Qor::Core::Logger;

namespace {

class CountingHandler : public IQorLogHandler {
public:
    void LoggerTreeChanged() override {}
    void HandleLogEntry(const QorLogEntry&) override { count.fetch_add(1, std::memory_order_relaxed); }
    std::atomic<long long> count{0};
};

CountingHandler& Handler()
{
    static CountingHandler handler;
    static const bool registered = (LogManager::Instance()->RegisterHandler(&handler), true);
    static_cast<void>(registered);
    return handler;
}

} // namespace

static void DeliverToHandler(benchmark::State& state)
{
    Handler();
    const boost::shared_ptr<Logger> logger =
        LogManager::Instance()->GetLogger("Bench.Deliver.T" + std::to_string(state.thread_index()));
    int i = 0;
    for (auto _ : state) {
        logger->WriteLog(QorLogError, "entry %d of %s", ++i, "the benchmark");
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(DeliverToHandler)->Threads(1)->Threads(8)->UseRealTime();

static void FilteredOutWrite(benchmark::State& state)
{
    const boost::shared_ptr<Logger> logger = LogManager::Instance()->GetLogger("Bench.Filtered");
    for (auto _ : state) {
        logger->WriteLog(QorLogVerbose, "never formatted %d %s", 1, "text");
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(FilteredOutWrite);

int main(int argc, char** argv)
{
    Qor::Core::Initialize();
    LogManager::Instance()->SetBufferingMode(false);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    Qor::Core::Shutdown();
    return 0;
}
