// SuiteErrorOutput.cpp - the sink hook of the readers-writer suite's standard-error lines.
#include "AutoTest/SuiteErrorOutput.h"

#include <atomic>
#include <iostream>

namespace Qor {
namespace Core {

namespace {

std::atomic<SuiteErrorSink> s_sink{nullptr};

} // namespace

void SetSuiteErrorSink(SuiteErrorSink sink) noexcept { s_sink.store(sink); }

void WriteSuiteErrorLine(const std::string& line)
{
    const SuiteErrorSink sink = s_sink.load();
    if (sink != nullptr) {
        sink(line.c_str());
        return;
    }
    std::cerr << line << std::endl;
}

} // namespace Core
} // namespace Qor
