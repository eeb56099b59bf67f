// format.cpp - FormatString against snprintf into a stack buffer, for a typical and a long line.
#include "Infrastructure/QorCore/FormatString.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

namespace {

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
    char buffer[4096];
    for (auto _ : state) {
        std::snprintf(buffer, sizeof buffer, "%s %d %f", "Thread", 42, 3.25);
        benchmark::DoNotOptimize(buffer);
    }
}
BENCHMARK(BM_SnprintfTypical);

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
    char buffer[8192];
    for (auto _ : state) {
        std::snprintf(buffer, sizeof buffer, "%s %d", LONG_TEXT.c_str(), 42);
        benchmark::DoNotOptimize(buffer);
    }
}
BENCHMARK(BM_SnprintfLong);

} // namespace
