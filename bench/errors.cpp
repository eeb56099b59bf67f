// errors.cpp - raising and catching an InvalidParameter against throwing a std::runtime_error.
#include "Infrastructure/QorCore/Error.h"
#include "Infrastructure/QorCore/Library.h"

#include <benchmark/benchmark.h>

#include <stdexcept>

namespace {

void RaiseAndCatchInvalidParameter(benchmark::State& state)
{
    Qor::Core::Initialize();
    for (auto _ : state) {
        try {
            Qor::Core::InvalidParameter("units", 8).RaiseError(QOR_CODE_CONTEXT(), "Qor.Bench", false);
        } catch (const Qor::Core::InvalidParameter& e) {
            benchmark::DoNotOptimize(e.what());
        }
    }
    Qor::Core::Shutdown();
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
