// Benchmarks of the log queue and its writer thread beside spdlog's asynchronous logger (queue 3000,
// one worker, a counting sink, both of its policies): throughput of a burst through the writer
// thread with the loss it caused, bursts that fit the queue (each awaited before the next), and
// caller-side latency percentiles under a paced offered load. The argument functions fix no
// repetitions, so that the command line's repetitions interleave the cases and pair them.
#include "Infrastructure/QorCore/LogManager.h"
#include "CountingHandler.h"
#include "Log/LogManagerInternals.h"

#include <benchmark/benchmark.h>

#ifdef QORCORE_HAVE_SPDLOG
#include <spdlog/async.h>
#include <spdlog/async_logger.h>
#include <spdlog/details/null_mutex.h>
#include <spdlog/sinks/base_sink.h>
#endif

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

using Qor::Core::LogManager;
using Qor::Core::LogManagerInternals;
using Qor::Core::Logger;
// Drives two logging systems through one set of measuring functions. A Target wraps each system as
// three callables: write an entry, read the arrived total, read the lost total. The measuring
// functions start producer threads, join them, and then wait in AwaitArrival until arrivals and
// losses add up to what was offered. Since the totals run on across iterations, they are read
// before and after, and only the differences count. The registered benchmarks at the end pair a
// Target with a measuring function and its arguments.
typedef std::chrono::steady_clock Clock;

namespace {

// Even one producer offers more than six times what a queue of 3000 holds, so a writer that falls
// behind shows up as loss or as waiting.
constexpr int kBurstPerProducer = 20000;
constexpr int kPacedPerProducer = 20000;
// Bursts that fit the queue of 3000: 2400 entries in all, shared by the producers.
constexpr int kFittingBurst = 2400;
// One iteration thus writes 20 * 2400 = 48000 entries.
constexpr int kFittingBursts = 20;

using Bench::CountingHandler;
using Bench::Handler;

// One logging system under test: how to write one entry from producer `t`, how many entries
// arrived, and how many it lost.
struct Target {
    std::function<void(int producer, int i)> write;
    // Both totals only make sense as differences: a handler shared between benchmarks does not
    // start at zero.
    std::function<long long()> arrived;
    std::function<long long()> lost;
};

// Looks up one logger per producer in advance, so that the look-up stays out of the measured
// writes. The vector is held by a shared_ptr in the write callable and lives as long as the Target
// or a copy of it. The handler can be captured by reference because it is a function-local static.
Target QorTarget(int producers)
{
    CountingHandler& handler = Handler();
    auto loggers = std::make_shared<std::vector<boost::shared_ptr<Logger>>>();
    for (int t = 0; t < producers; ++t) {
        loggers->push_back(LogManager::Instance()->GetLogger("Bench.Queue.T" + std::to_string(t)));
    }
    // The producer number indexes the vector unchecked, so it must be below the count given to
    // QorTarget.
    return Target{[loggers](int t, int i) { (*loggers)[t]->WriteLog(QorLogError, "entry %d of %s", i, "the benchmark"); },
                  [&handler] { return handler.count.load(); },
                  [] { return static_cast<long long>(LogManagerInternals::DroppedEntries(*LogManager::Instance())); }};
}

#ifdef QORCORE_HAVE_SPDLOG
// The null mutex makes the base class lock nothing, which holds only while a single worker thread
// calls the sink. The count is atomic because the benchmark's thread reads it while the worker
// adds to it.
class CountingSink : public spdlog::sinks::base_sink<spdlog::details::null_mutex> {
public:
    std::atomic<long long> count{0};

protected:
    void sink_it_(const spdlog::details::log_msg&) override { count.fetch_add(1, std::memory_order_relaxed); }
    void flush_() override {}
};

// Owns the parts of one asynchronous logger. The logger refers to its pool only weakly, so the
// pool must be kept here. Members are destroyed in reverse order: the pool joins its worker before
// this struct lets go of the sink.
struct Spdlog {
    std::shared_ptr<CountingSink> sink = std::make_shared<CountingSink>();
    std::shared_ptr<spdlog::details::thread_pool> pool = std::make_shared<spdlog::details::thread_pool>(3000, 1);
    std::shared_ptr<spdlog::async_logger> logger;
};

Target SpdlogTarget(spdlog::async_overflow_policy policy)
{
    // All three callables share this object, so the worker thread lives until the last of them is
    // gone. Each Target gets new counters.
    auto system = std::make_shared<Spdlog>();
    system->logger = std::make_shared<spdlog::async_logger>("bench", system->sink, system->pool, policy);
    // The producers share one logger, so the producer number is ignored.
    return Target{[system](int, int i) { system->logger->error("entry {} of {}", i, "the benchmark"); },
                  [system] { return system->sink->count.load(); },
                  [system] { return static_cast<long long>(system->pool->overrun_counter()); }};
}
#endif

// Waits (at most 60 s) until everything offered has arrived or been lost.
void AwaitArrival(const Target& target, long long arrivedBefore, long long lostBefore, long long offered)
{
    const auto end = Clock::now() + std::chrono::seconds(60);
    // With 20000 offered, 18500 arrived and 1500 lost end the wait. At the deadline it returns
    // without a signal, and the callers then report what has arrived so far.
    while (target.arrived() - arrivedBefore + target.lost() - lostBefore < offered && Clock::now() < end) {
        std::this_thread::yield();
    }
}

// Every producer writes its burst as fast as it can; the time runs until the writer has taken all.
void Throughput(benchmark::State& state, const Target& target)
{
    const int producers = static_cast<int>(state.range(0));
    const long long offered = static_cast<long long>(producers) * kBurstPerProducer;
    long long delivered = 0;
    long long lost = 0;
    double seconds = 0;
    for (auto _ : state) {
        const long long arrivedBefore = target.arrived();
        const long long lostBefore = target.lost();
        // Taken before the threads start, so the measured time includes creating and joining them.
        const auto begin = Clock::now();
        std::vector<std::thread> threads;
        for (int t = 0; t < producers; ++t) {
            // The producer number is captured by value, because the loop changes it while earlier
            // threads are already running.
            threads.emplace_back([&target, t] {
                for (int i = 0; i < kBurstPerProducer; ++i) {
                    target.write(t, i);
                }
            });
        }
        for (std::thread& thread : threads) {
            thread.join();
        }
        AwaitArrival(target, arrivedBefore, lostBefore, offered);
        const double elapsed = std::chrono::duration<double>(Clock::now() - begin).count();
        state.SetIterationTime(elapsed);
        seconds += elapsed;
        delivered += target.arrived() - arrivedBefore;
        lost += target.lost() - lostBefore;
    }
    state.counters["delivered_per_s"] = static_cast<double>(delivered) / seconds;
    // The share is taken of the entries accounted for: 15000 delivered and 5000 lost give 25
    // percent.
    state.counters["lost_pct"] = 100.0 * static_cast<double>(lost) / static_cast<double>(delivered + lost);
}

// Bursts of kFittingBurst entries shared by the producers, each awaited before the next, so that
// none needs to be lost; delivered/s over the bursts and the loss (none expected).
void FittingBursts(benchmark::State& state, const Target& target)
{
    const int producers = static_cast<int>(state.range(0));
    const int perProducer = kFittingBurst / producers;
    // Computed from the rounded share and not from kFittingBurst: 8 producers write 300 each, 2400
    // in all, but 7 would write 342 each, 2394 in all, and waiting for 2400 would run into the
    // deadline.
    const long long offered = static_cast<long long>(producers) * perProducer;
    long long delivered = 0;
    long long lost = 0;
    double seconds = 0;
    for (auto _ : state) {
        const auto begin = Clock::now();
        for (int burst = 0; burst < kFittingBursts; ++burst) {
            const long long arrivedBefore = target.arrived();
            const long long lostBefore = target.lost();
            std::vector<std::thread> threads;
            for (int t = 0; t < producers; ++t) {
                threads.emplace_back([&target, t, perProducer] {
                    for (int i = 0; i < perProducer; ++i) {
                        target.write(t, i);
                    }
                });
            }
            for (std::thread& thread : threads) {
                thread.join();
            }
            AwaitArrival(target, arrivedBefore, lostBefore, offered);
            delivered += target.arrived() - arrivedBefore;
            lost += target.lost() - lostBefore;
        }
        const double elapsed = std::chrono::duration<double>(Clock::now() - begin).count();
        state.SetIterationTime(elapsed);
        seconds += elapsed;
    }
    state.counters["delivered_per_s"] = static_cast<double>(delivered) / seconds;
    state.counters["lost"] = static_cast<double>(lost);
}

void FittingBurstArguments(benchmark::internal::Benchmark* benchmark) { benchmark->Arg(1)->Arg(8)->UseManualTime(); }

// Every producer offers entries at a fixed pace (the total rate is range(1) entries per second)
// and times each write; percentiles over all writes of the iteration.
void Latency(benchmark::State& state, const Target& target)
{
    const int producers = static_cast<int>(state.range(0));
    const double rate = static_cast<double>(state.range(1));
    // Each producer carries an equal part of the total rate: 8 producers at 100000 entries per
    // second write every 80000 ns each, one producer at 400000 every 2500 ns.
    const auto interval = std::chrono::nanoseconds(static_cast<long long>(1e9 * producers / rate));
    std::vector<double> p50;
    std::vector<double> p99;
    std::vector<double> p999;
    long long offered = 0;
    long long lost = 0;
    for (auto _ : state) {
        const long long arrivedBefore = target.arrived();
        const long long lostBefore = target.lost();
        // Sized in advance, so that producers store samples without allocating, and each writes
        // only to its own vector, which needs no lock.
        std::vector<std::vector<long long>> samples(producers, std::vector<long long>(kPacedPerProducer));
        const auto begin = Clock::now();
        std::vector<std::thread> threads;
        for (int t = 0; t < producers; ++t) {
            threads.emplace_back([&, t] {
                for (int i = 0; i < kPacedPerProducer; ++i) {
                    // Reckoned from the common start and not from the previous write, so a delay
                    // does not shift the later entries; a late producer writes without pause until
                    // it has caught up.
                    const auto due = begin + interval * i;
                    // Spins because a sleep could overshoot intervals of a few microseconds.
                    while (Clock::now() < due) {
                    }
                    // Read after the wait, so a sample covers the write call alone and not how
                    // late it began.
                    const auto start = Clock::now();
                    target.write(t, i);
                    samples[t][i] = std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start).count();
                }
            });
        }
        for (std::thread& thread : threads) {
            thread.join();
        }
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - begin).count());
        // Comes after the iteration time is set, so draining is not timed. It lets the loss settle
        // and the queue empty before the next iteration.
        AwaitArrival(target, arrivedBefore, lostBefore, static_cast<long long>(producers) * kPacedPerProducer);
        std::vector<long long> all;
        for (const std::vector<long long>& own : samples) {
            all.insert(all.end(), own.begin(), own.end());
        }
        std::sort(all.begin(), all.end());
        p50.push_back(static_cast<double>(all[all.size() / 2]));
        // For one producer's 20000 sorted samples the three indexes are 10000, 19800 and 19980.
        p99.push_back(static_cast<double>(all[all.size() * 99 / 100]));
        p999.push_back(static_cast<double>(all[all.size() * 999 / 1000]));
        offered += static_cast<long long>(all.size());
        lost += target.lost() - lostBefore;
    }
    // Takes its values by copy because it sorts them. Of three iterations it picks the middle one;
    // of an even number, the upper of the two middle ones.
    const auto median = [](std::vector<double> values) {
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    };
    state.counters["p50_ns"] = median(p50);
    state.counters["p99_ns"] = median(p99);
    state.counters["p999_ns"] = median(p999);
    state.counters["lost_pct"] = 100.0 * static_cast<double>(lost) / static_cast<double>(offered);
}

void ThroughputArguments(benchmark::internal::Benchmark* benchmark)
{
    // The minimum and maximum are computed across repetitions, so they appear only when the
    // command line asks for repetitions.
    benchmark->Arg(1)->Arg(8)->UseManualTime()->Iterations(5)
        ->ComputeStatistics("min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); })
        ->ComputeStatistics("max", [](const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); });
}

// Offered loads of 100 000 and 400 000 entries per second in all.
void LatencyArguments(benchmark::internal::Benchmark* benchmark)
{
    benchmark->Args({1, 100000})->Args({8, 100000})->Args({1, 400000})->Args({8, 400000})->UseManualTime()->Iterations(3);
}

} // namespace

static void QorThroughput(benchmark::State& state) { Throughput(state, QorTarget(static_cast<int>(state.range(0)))); }
BENCHMARK(QorThroughput)->Apply(ThroughputArguments);

static void QorFittingBursts(benchmark::State& state)
{
    FittingBursts(state, QorTarget(static_cast<int>(state.range(0))));
}
BENCHMARK(QorFittingBursts)->Apply(FittingBurstArguments);

static void QorLatency(benchmark::State& state) { Latency(state, QorTarget(static_cast<int>(state.range(0)))); }
BENCHMARK(QorLatency)->Apply(LatencyArguments);

#ifdef QORCORE_HAVE_SPDLOG
static void SpdlogBlockThroughput(benchmark::State& state)
{
    // A full queue makes the producer wait under this policy, so overload shows as lower
    // throughput and not as loss.
    Throughput(state, SpdlogTarget(spdlog::async_overflow_policy::block));
}
BENCHMARK(SpdlogBlockThroughput)->Apply(ThroughputArguments);

static void SpdlogOverrunThroughput(benchmark::State& state)
{
    // A full queue gives up its oldest entry here, so producers do not wait and the overload
    // appears in "lost_pct".
    Throughput(state, SpdlogTarget(spdlog::async_overflow_policy::overrun_oldest));
}
BENCHMARK(SpdlogOverrunThroughput)->Apply(ThroughputArguments);

static void SpdlogBlockFittingBursts(benchmark::State& state)
{
    FittingBursts(state, SpdlogTarget(spdlog::async_overflow_policy::block));
}
BENCHMARK(SpdlogBlockFittingBursts)->Apply(FittingBurstArguments);

static void SpdlogBlockLatency(benchmark::State& state)
{
    Latency(state, SpdlogTarget(spdlog::async_overflow_policy::block));
}
BENCHMARK(SpdlogBlockLatency)->Apply(LatencyArguments);

static void SpdlogOverrunLatency(benchmark::State& state)
{
    Latency(state, SpdlogTarget(spdlog::async_overflow_policy::overrun_oldest));
}
BENCHMARK(SpdlogOverrunLatency)->Apply(LatencyArguments);
#endif
