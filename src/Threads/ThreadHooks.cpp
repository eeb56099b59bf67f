// ThreadHooks.cpp - the hooks through which threads log and queue reports name the process.
#include "Threads/ThreadHooks.h"

#include <atomic>

namespace Qor {
namespace Core {

namespace {

// Constant-initialised, so they are usable at any point of load and unload.
std::atomic<ThreadLogWriter> g_writer{nullptr};
std::atomic<ThreadErrorReporter> g_reporter{nullptr};
std::atomic<ProcessNameSource> g_processName{nullptr};

} // namespace

void InstallThreadLog(ThreadLogWriter writer, ThreadErrorReporter reporter)
{
    g_writer.store(writer);
    g_reporter.store(reporter);
}

void InstallProcessNameSource(ProcessNameSource source) { g_processName.store(source); }

void WriteThreadLog(const std::string& loggerPath, const std::string& text)
{
    if (const ThreadLogWriter writer = g_writer.load()) {
        writer(loggerPath, text);
    }
}

void ReportThreadError(Error& error)
{
    if (const ThreadErrorReporter reporter = g_reporter.load()) {
        reporter(error);
    }
}

std::string ProcessNameForReports()
{
    std::string name;
    if (const ProcessNameSource source = g_processName.load()) {
        source(name);
    }
    return name;
}

} // namespace Core
} // namespace Qor
