// Assert.cpp - failed assertions reported on the debugger output and, on request, to the log.
#include "Infrastructure/QorCore/Assert.h"

#include "Infrastructure/QorCore/Cancellation.h"
#include "Infrastructure/QorCore/Error.h"
#include "Infrastructure/QorCore/ProcessFlags.h"
#include "Platform/DebugOutput.h"
#include "Platform/UpwardCalls.h"

#include <cstdlib>

namespace Qor {
namespace Core {

namespace {

// Sends "file(line): Failed Assertion(expression)" and a line end to the debugger output.
void ReportOnDebugOutput(const AssertionFailure& failure, const CodeContext& context)
{
    std::ostringstream text;
    text << context.Get(CodeContext::sFILE) << "(" << std::atoi(context.Get(CodeContext::sLINE).c_str())
         << "): Failed Assertion(" << failure.GetData(AlertInfo::sMESSAGE) << ")" << std::endl;
    Platform::OutputDebugString(text.str());
}

} // namespace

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
        if (!IsUnloading()) {
            Platform::CallProvider(&Platform::LogSink::ErrorRaised, failure);
        }
    });
    return false;
}

} // namespace Core
} // namespace Qor
