// format.cpp - FormatString against snprintf into a std::string (a stack buffer copied into the
// string, as FormatString pays), for short formats and a long line.
#include "Infrastructure/QorCore/FormatString.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

namespace {

// Formats the same text in pairs of benchmarks, once through FormatString and once through
// snprintf followed by an assign. Both halves of a pair share format and arguments, so the
// difference between their times is the cost of the formatting route. The output string is
// declared outside the timed loop, so later passes can reuse the capacity it gained in the first.
const std::string LONG_TEXT(6000, 'x');

void BM_FormatStringTypical(benchmark::State& state)
{
    std::string output;
    for (auto _ : state) {
        Qor::Core::FormatString(output, "%s %d %f", "Thread", 42, 3.25);
        benchmark::DoNotOptimize(output.data());
    }
}
BENCHMARK(BM_FormatStringTypical);

void BM_SnprintfTypical(benchmark::State& state)
{
    std::string output;
    char buffer[4096];
    for (auto _ : state) {
        // The result excludes the terminator: "Thread 42 3.250000" gives 18, and exactly those 18
        // characters are assigned.
        const int written = std::snprintf(buffer, sizeof buffer, "%s %d %f", "Thread", 42, 3.25);
        output.assign(buffer, static_cast<std::size_t>(written));
        benchmark::DoNotOptimize(output.data());
    }
}
BENCHMARK(BM_SnprintfTypical);

// A log line's usual shape: a few short fields.
void BM_FormatStringShort(benchmark::State& state)
{
    std::string output;
    for (auto _ : state) {
        Qor::Core::FormatString(output, "entry %d of %s", 17, "the benchmark");
        benchmark::DoNotOptimize(output.data());
    }
}
BENCHMARK(BM_FormatStringShort);

void BM_SnprintfShort(benchmark::State& state)
{
    std::string output;
    char buffer[4096];
    for (auto _ : state) {
        const int written = std::snprintf(buffer, sizeof buffer, "entry %d of %s", 17, "the benchmark");
        output.assign(buffer, static_cast<std::size_t>(written));
        benchmark::DoNotOptimize(output.data());
    }
}
BENCHMARK(BM_SnprintfShort);

// 6000 characters: past the first 4096-byte attempt.
void BM_FormatStringLong(benchmark::State& state)
{
    std::string output;
    for (auto _ : state) {
        Qor::Core::FormatString(output, "%s %d", LONG_TEXT.c_str(), 42);
        benchmark::DoNotOptimize(output.data());
    }
}
BENCHMARK(BM_FormatStringLong);

void BM_SnprintfLong(benchmark::State& state)
{
    std::string output;
    // The text has 6000 + 1 + 2 = 6003 characters. With a buffer of 4096, snprintf would still
    // return 6003 and the assign would read past the buffer's end.
    char buffer[8192];
    for (auto _ : state) {
        const int written = std::snprintf(buffer, sizeof buffer, "%s %d", LONG_TEXT.c_str(), 42);
        output.assign(buffer, static_cast<std::size_t>(written));
        benchmark::DoNotOptimize(output.data());
    }
}
BENCHMARK(BM_SnprintfLong);

} // namespace
