// notifications.cpp - cost of broadcasting notifications and of raising a warning to the alert manager.
#include "Infrastructure/QorCore/AlertManager.h"
#include "Infrastructure/QorCore/Library.h"

#include <benchmark/benchmark.h>

namespace {

using namespace Qor::Core;

// Times a broadcast to none, one and eight listeners that do nothing, and the raising of a warning
// whose maximum was set to zero beforehand. Set-up stays outside the timed loops.
class Quiet : public NotificationListener {};

class Tick : public Notification {
public:
    void Notify(NotificationListener&) override { benchmark::ClobberMemory(); }
};

QOR_WARNING_CLASS(BenchWarning, "Bench warning");

void BroadcastToListeners(benchmark::State& state)
{
    NotificationSupport source;
    // Created at full size before the first registration, so no listener changes its address
    // afterwards.
    std::vector<Quiet> listeners(static_cast<std::size_t>(state.range(0)));
    for (Quiet& listener : listeners) {
        source.AddListener(listener);
    }
    Tick tick;
    for (auto _ : state) {
        source.Broadcast(tick);
    }
}
BENCHMARK(BroadcastToListeners)->Arg(0)->Arg(1)->Arg(8);

void RaiseSilencedWarning(benchmark::State& state)
{
    Initialize();
    AlertManager::Instance()->SetMaxWarnings<BenchWarning>(0, true);
    const CodeContext context;
    // A new warning object is built in each pass, so its construction is part of the measured
    // cost.
    for (auto _ : state) {
        BenchWarning().RaiseWarning(context, "Qor.Bench");
    }
}
BENCHMARK(RaiseSilencedWarning);

} // namespace
