// Assert.cpp - failed assertions reported on the debugger output and, on request, to the log.
#include "Infrastructure/QorCore/Assert.h"

#include "ErrorHandling/AssertLogHook.h"
#include "Infrastructure/QorCore/AlertListener.h"
#include "Infrastructure/QorCore/Cancellation.h"
#include "Infrastructure/QorCore/Error.h"
#include "Infrastructure/QorCore/ProcessFlags.h"
#include "Platform/DebugOutput.h"

#include <atomic>
#include <cstdlib>

namespace Qor {
namespace Core {

namespace {

// Constant-initialised, so it can be installed from any load-time constructor.
std::atomic<AlertListener*> g_assertLog{nullptr};

// Sends "file(line): Failed Assertion(expression)" and a line end to the debugger output.
void ReportOnDebugOutput(const AssertionFailure& failure, const CodeContext& context)
{
    std::ostringstream text;
    text << context.Get(CodeContext::sFILE) << "(" << std::atoi(context.Get(CodeContext::sLINE).c_str())
         << "): Failed Assertion(" << failure.GetData(AlertInfo::sMESSAGE) << ")" << std::endl;
    Platform::OutputDebugString(text.str());
}

} // namespace

void InstallAssertLogListener(AlertListener& listener) { g_assertLog.store(&listener); }

void UninstallAssertLogListener(AlertListener& listener)
{
    AlertListener* installed = &listener;
    g_assertLog.compare_exchange_strong(installed, nullptr);
}

bool AssertFailed(const std::string& expression, const CodeContext& context)
{
    Platform::CallSwallowing([&] {
        const AssertionFailure failure(expression);
        ReportOnDebugOutput(failure, context);
    });
    return false;
}

bool LogAssertFailed(const std::string& expression, const CodeContext& context)
{
    Platform::CallSwallowing([&] {
        AssertionFailure failure(expression);
        ReportOnDebugOutput(failure, context);
        AlertListener* log = g_assertLog.load();
        if (!IsUnloading() && log != nullptr) {
            log->ErrorRaised(failure);
        }
    });
    return false;
}

} // namespace Core
} // namespace Qor
