// raisestacks.cpp - raising an error with its call stack at depths 5 and 20, against throwing a
// std::runtime_error and against Boost.Stacktrace and backtrace() + dladdr captures of the same
// depth. Built with line information (see raisestacks.cmake): a frame without a line is not shown,
// so the "frames" counter tells whether the walks timed show anything.
#include "Infrastructure/QorCore/Error.h"
#include "Infrastructure/QorCore/Library.h"
#include "Infrastructure/QorCore/MicrosoftDebugHelp.h"

#include <benchmark/benchmark.h>
#include <boost/stacktrace.hpp>

#include <dlfcn.h>
#include <execinfo.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>

namespace {

volatile int g_after = 0;

// Calls `leaf` `depth` frames down; the write after each call keeps every frame on the stack.
__attribute__((noinline)) void AtDepth(int depth, void (*leaf)())
{
    if (depth > 1) {
        AtDepth(depth - 1, leaf);
    } else {
        leaf();
    }
    g_after = g_after + 1;
}

void RaiseWithCallStack(benchmark::State& state)
{
    const int depth = static_cast<int>(state.range(0));
    std::size_t frames = 0;
    for (auto _ : state) {
        try {
            AtDepth(depth, [] { Qor::Core::InvalidParameter("units", 8).RaiseError(QOR_CODE_CONTEXT(), "Qor.Bench"); });
        } catch (const Qor::Core::InvalidParameter& e) {
            frames = e.GetCallStack() ? e.GetCallStack()->size() : 0;
        }
    }
    state.counters["frames"] = static_cast<double>(frames);
}
BENCHMARK(RaiseWithCallStack)->Arg(5)->Arg(20);

// The walk and its frames alone, without the raise, its broadcast and its log entry.
void CaptureCallStack(benchmark::State& state)
{
    const int depth = static_cast<int>(state.range(0));
    static std::size_t frames = 0;
    for (auto _ : state) {
        AtDepth(depth, [] {
            const auto stack = MSWindows::DebugHelp::Instance()->CreateCallStack(100);
            frames = stack ? stack->size() : 0;
        });
    }
    state.counters["frames"] = static_cast<double>(frames);
}
BENCHMARK(CaptureCallStack)->Arg(5)->Arg(20);

void ThrowRuntimeError(benchmark::State& state)
{
    const int depth = static_cast<int>(state.range(0));
    for (auto _ : state) {
        try {
            AtDepth(depth, [] { throw std::runtime_error("Invalid Parameter: units = 8"); });
        } catch (const std::runtime_error& e) {
            benchmark::DoNotOptimize(e.what());
        }
    }
}
BENCHMARK(ThrowRuntimeError)->Arg(5)->Arg(20);

void BoostStacktraceAddresses(benchmark::State& state)
{
    const int depth = static_cast<int>(state.range(0));
    for (auto _ : state) {
        AtDepth(depth, [] {
            boost::stacktrace::stacktrace trace;
            benchmark::DoNotOptimize(trace.size());
        });
    }
}
BENCHMARK(BoostStacktraceAddresses)->Arg(5)->Arg(20);

void BoostStacktraceNames(benchmark::State& state)
{
    const int depth = static_cast<int>(state.range(0));
    for (auto _ : state) {
        AtDepth(depth, [] {
            boost::stacktrace::stacktrace trace;
            std::size_t length = 0;
            for (const auto& frame : trace) {
                length += frame.name().size();
            }
            benchmark::DoNotOptimize(length);
        });
    }
}
BENCHMARK(BoostStacktraceNames)->Arg(5)->Arg(20);

// The addresses of the stack and the name of the symbol of each, as a symbolising unwinder does.
void BacktraceDladdr(benchmark::State& state)
{
    const int depth = static_cast<int>(state.range(0));
    for (auto _ : state) {
        AtDepth(depth, [] {
            void* addresses[128];
            const int count = ::backtrace(addresses, 128);
            std::size_t length = 0;
            for (int i = 0; i < count; ++i) {
                Dl_info info;
                if (::dladdr(addresses[i], &info) != 0 && info.dli_sname != nullptr) {
                    length += std::strlen(info.dli_sname);
                }
            }
            benchmark::DoNotOptimize(length);
        });
    }
}
BENCHMARK(BacktraceDladdr)->Arg(5)->Arg(20);

} // namespace

// The first capture loads the provider, reads the modules and resolves every address once; it is
// timed before the benchmarks run.
int main(int argc, char** argv)
{
    const auto start = std::chrono::steady_clock::now();
    Qor::Core::Initialize();
    const auto loaded = std::chrono::steady_clock::now();
    std::printf("first capture (Initialize with provider load): %.1f ms, provider %s\n",
                std::chrono::duration<double, std::milli>(loaded - start).count(),
                MSWindows::DebugHelp::Instance() ? "loaded" : "missing");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    Qor::Core::Shutdown();
    return 0;
}
