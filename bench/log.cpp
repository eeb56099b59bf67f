// Benchmarks of logging: synchronous delivery (buffering off) to a counting handler, and a
// filtered-out write, with the library initialised once for the whole run.
#include "Infrastructure/QorCore/Library.h"
#include "Infrastructure/QorCore/LogManager.h"
#include "CountingHandler.h"

#include <benchmark/benchmark.h>

using Qor::Core::LogManager;
using Qor::Core::Logger;
using Bench::Handler;

// Times a write that reaches the handler, on one and on eight threads, and a write at verbose
// level. Loggers are looked up before the timed loops, and each delivering thread uses a logger
// named after its index, so the loops hold little but WriteLog.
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
    // Set before the benchmarks run, so that the loops time delivery itself and not just the
    // hand-over to a queue.
    LogManager::Instance()->SetBufferingMode(false);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    Qor::Core::Shutdown();
    return 0;
}
