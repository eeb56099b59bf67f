// errors.cpp - raising and catching an InvalidParameter against throwing a std::runtime_error, with
// the library initialised once for the whole run (so every raise is logged).
#include "Infrastructure/QorCore/Error.h"
#include "Infrastructure/QorCore/Library.h"

#include <benchmark/benchmark.h>

#include <stdexcept>

namespace {

void RaiseAndCatchInvalidParameter(benchmark::State& state)
{
    for (auto _ : state) {
        try {
            Qor::Core::InvalidParameter("units", 8).RaiseError(QOR_CODE_CONTEXT(), "Qor.Bench", false);
        } catch (const Qor::Core::InvalidParameter& e) {
            benchmark::DoNotOptimize(e.what());
        }
    }
}
BENCHMARK(RaiseAndCatchInvalidParameter);

void ThrowAndCatchRuntimeError(benchmark::State& state)
{
    for (auto _ : state) {
        try {
            throw std::runtime_error("Invalid Parameter: units = 8");
        } catch (const std::runtime_error& e) {
            benchmark::DoNotOptimize(e.what());
        }
    }
}
BENCHMARK(ThrowAndCatchRuntimeError);

} // namespace

int main(int argc, char** argv)
{
    Qor::Core::Initialize();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    Qor::Core::Shutdown();
    return 0;
}
