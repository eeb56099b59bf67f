// Benchmarks of the text forms of Elapse and Time.
#include "Infrastructure/QorCore/Elapse.h"
#include "Infrastructure/QorCore/Time.h"

#include <benchmark/benchmark.h>

using Qor::Core::Elapse;
using Qor::Core::Time;

static void ElapseToString(benchmark::State& state)
{
    const Elapse span(37230040050LL, Elapse::Ticks);
    for (auto _ : state) {
        benchmark::DoNotOptimize(span.ToString());
    }
}
BENCHMARK(ElapseToString);

static void ElapseParseString(benchmark::State& state)
{
    const std::string text = "01:02:03.004.005.000";
    Elapse span;
    for (auto _ : state) {
        benchmark::DoNotOptimize(span.ParseString(text));
    }
}
BENCHMARK(ElapseParseString);

static void TimeToString(benchmark::State& state)
{
    const Time time(1, 14, 2014, Elapse(8, 28, 12, 45000000));
    for (auto _ : state) {
        benchmark::DoNotOptimize(time.ToString());
    }
}
BENCHMARK(TimeToString);

static void TimeParseString(benchmark::State& state)
{
    const std::string text = "2014/01/14 08:28:12.045";
    Time time;
    for (auto _ : state) {
        benchmark::DoNotOptimize(time.ParseString(text));
    }
}
BENCHMARK(TimeParseString);
