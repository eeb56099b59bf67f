// units.cpp - UnitizedValue::ConvertTo by unit name against a hash look-up of the factor and a
// multiply, the least a by-name conversion costs: in a map of five names (which libstdc++ searches
// linearly, without hashing, below 21 entries) and in one of the global dictionary's size.
#include "Infrastructure/QorCore/UnitizedValue.h"
#include "Units/UnitDictionaryContents.h"

#include <benchmark/benchmark.h>

#include <string>
#include <unordered_map>

namespace {

const std::string kNAMES[] = {"Kilometer", "Meter"};

// Back and forth between two units of the global dictionary.
void BM_ConvertToByName(benchmark::State& state)
{
    Qor::Core::UnitizedValue<double> value(1.5, "Meter");
    std::size_t next = 0;
    for (auto _ : state) {
        value.ConvertTo(kNAMES[next]);
        next ^= 1;
        benchmark::DoNotOptimize(static_cast<double>(value));
    }
}
BENCHMARK(BM_ConvertToByName);

typedef std::unordered_map<std::string, double> Factors;

// Back and forth between the two names: a look-up of the factor and a multiply each time.
void LookUpAndMultiply(benchmark::State& state, const Factors& factors)
{
    double value = 1.5;
    double inBase = 1.0;
    std::size_t next = 0;
    for (auto _ : state) {
        const double factor = factors.find(kNAMES[next])->second;
        value = value / inBase * factor;
        inBase = factor;
        next ^= 1;
        benchmark::DoNotOptimize(value);
    }
    state.counters["names"] = static_cast<double>(factors.size());
}

void BM_HashLookupAndMultiply(benchmark::State& state)
{
    LookUpAndMultiply(state, {{"Kilometer", 0.001}, {"Meter", 1.0}, {"Foot", 3.28084}, {"Millimeter", 1000.0},
                              {"Inch", 39.3701}});
}
BENCHMARK(BM_HashLookupAndMultiply);

void BM_HashLookupAndMultiplyDictionarySize(benchmark::State& state)
{
    Factors factors;
    const auto& dictionary = *Qor::Core::UnitizedValueBase::GetGlobalDictionary();
    for (const auto& unit : Qor::Core::UnitDictionaryContents::Units(dictionary)) {
        factors.emplace(unit->GetName(), unit->GetConversionFactor());
    }
    LookUpAndMultiply(state, factors);
}
BENCHMARK(BM_HashLookupAndMultiplyDictionarySize);

} // namespace
