// Benchmarks of the text forms of Elapse and Time.
#include "Infrastructure/QorCore/Elapse.h"
#include "Infrastructure/QorCore/Time.h"

#include <benchmark/benchmark.h>

#include <ctime>
#include <string>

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

// The peer of ElapseToString: the same six fields through std::to_string, padded with zeros.
static void StdToStringPadded(benchmark::State& state)
{
    const long long ticks = 37230040050LL;
    for (auto _ : state) {
        const long long seconds = ticks / 10000000;
        // A tick counts as 100 ns here. 37230040050 ticks are 3723 seconds and 40050 ticks, or
        // 4005000 ns, which makes the text 01:02:03.004.005.000.
        const long long nanoseconds = ticks % 10000000 * 100;
        const long long fields[] = {seconds / 3600, seconds % 3600 / 60, seconds % 60,
                                    nanoseconds / 1000000, nanoseconds % 1000000 / 1000, nanoseconds % 1000};
        std::string text;
        for (int i = 0; i < 6; ++i) {
            const std::string digits = std::to_string(fields[i]);
            const std::size_t width = i < 3 ? 2 : 3;
            if (i > 0) {
                // Colons stand before the minutes and seconds, and points before the three
                // fractional fields.
                text += i < 3 ? ':' : '.';
            }
            // The test keeps the unsigned subtraction from wrapping when a field is wider than its
            // width. A 4 in a three-digit field gets two zeros and becomes 004.
            text.append(digits.size() < width ? width - digits.size() : 0, '0').append(digits);
        }
        benchmark::DoNotOptimize(text);
    }
}
BENCHMARK(StdToStringPadded);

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
    // 45000000 ns are 45 ms, so the value matches the .045 that LocaltimeStrftime appends and
    // TimeParseString reads.
    const Time time(1, 14, 2014, Elapse(8, 28, 12, 45000000));
    for (auto _ : state) {
        benchmark::DoNotOptimize(time.ToString());
    }
}
BENCHMARK(TimeToString);

// The peer of TimeToString: localtime_r and strftime into a std::string, milliseconds appended.
static void LocaltimeStrftime(benchmark::State& state)
{
    // This is 2014/01/14 08:28:12 in UTC. localtime_r applies the local time zone, so the digits
    // may differ while the length of the text stays the same.
    const time_t seconds = 1389688092;
    for (auto _ : state) {
        std::tm fields{};
        localtime_r(&seconds, &fields);
        char buffer[32];
        // The format yields 19 characters and a terminating null, which fit the buffer; strftime
        // returns the length without the null.
        const std::size_t length = std::strftime(buffer, sizeof buffer, "%Y/%m/%d %H:%M:%S", &fields);
        std::string text(buffer, length);
        text += ".045";
        benchmark::DoNotOptimize(text);
    }
}
BENCHMARK(LocaltimeStrftime);

static void TimeParseString(benchmark::State& state)
{
    const std::string text = "2014/01/14 08:28:12.045";
    Time time;
    for (auto _ : state) {
        benchmark::DoNotOptimize(time.ParseString(text));
    }
}
BENCHMARK(TimeParseString);
