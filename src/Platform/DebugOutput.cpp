// DebugOutput.cpp - debug output to the capture sink when one is installed, else to the host.
#include "Platform/DebugOutput.h"

#include "Platform/DebugOutputHost.h"

#include <atomic>

namespace Qor {
namespace Platform {

namespace {

std::atomic<DebugOutputSink> g_sink{nullptr};

} // namespace

void OutputDebugString(const std::string& text) noexcept
{
    if (const DebugOutputSink sink = g_sink.load()) {
        sink(text.c_str());
        return;
    }
    Host::WriteDebugText(text);
}

void SetDebugOutputSink(DebugOutputSink sink) noexcept { g_sink.store(sink); }

} // namespace Platform
} // namespace Qor
