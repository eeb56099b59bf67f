// errors.cpp - raising and catching an InvalidParameter against throwing a std::runtime_error, with
// the library initialised once for the whole run (so every raise is logged). The program is built
// twice: beside the debug-help provider (every raise walks the stack) and in a folder where
// no provider is found (QORCORE_BENCH_NO_PROVIDER); each checks at start that it runs as named.
#include "Infrastructure/QorCore/Error.h"
#include "Infrastructure/QorCore/Library.h"
#include "Infrastructure/QorCore/MicrosoftDebugHelp.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <stdexcept>

namespace {

#ifdef QORCORE_BENCH_NO_PROVIDER
constexpr bool kWithProvider = false;
const char* const kRaiseName = "RaiseAndCatchInvalidParameter_NoProvider";
#else
constexpr bool kWithProvider = true;
const char* const kRaiseName = "RaiseAndCatchInvalidParameter_WithProvider";
#endif

void RaiseAndCatchInvalidParameter(benchmark::State& state)
{
    for (auto _ : state) {
        try {
            Qor::Core::InvalidParameter("units", 8).RaiseError(QOR_CODE_CONTEXT(), "Qor.Bench");
        } catch (const Qor::Core::InvalidParameter& e) {
            benchmark::DoNotOptimize(e.what());
        }
    }
}
BENCHMARK(RaiseAndCatchInvalidParameter)->Name(kRaiseName);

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
    // Loading is tried at the first look-up; with the provider every raise walks the stack.
    if ((MSWindows::DebugHelp::Instance() != nullptr) != kWithProvider) {
        std::fprintf(stderr, "the debug-help provider is %s, unlike this program's name says\n",
                     kWithProvider ? "missing" : "loaded");
        Qor::Core::Shutdown();
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    Qor::Core::Shutdown();
    return 0;
}
