// TerminateHandler.cpp - the terminate handler: the uncaught error's report, then the fatal exit.
#include "ErrorHandling/TerminateHandler.h"

#include "ErrorHandling/FatalError.h"
#include "Infrastructure/QorCore/AlertManager.h"
#include "Infrastructure/QorCore/Cancellation.h"
#include "Infrastructure/QorCore/ProcessFlags.h"
#include "Infrastructure/QorCore/XMLWriter.h"
#include "Platform/CancellationDisabled.h"
#include "Platform/UpwardCalls.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <iostream>

namespace Qor {
namespace Core {

namespace {

// Runs of the handler in this process.
std::atomic<std::uint32_t> g_terminateCount{0};

const char* const kHandlerFailure = "Core error handling generated unknown error!  Terminating process...";

// One line on a stream that may itself be failing.
void WriteLastWords(std::ostream& out)
{
    try {
        out << kHandlerFailure << std::endl;
    } catch (...) {
        Platform::RethrowIfCancellation();
        // Nowhere left to write to.
    }
}

void ReportError(Error& error)
{
    if (!IsUnloading()) {
        ReportFatalError(error);
    }
    XMLWriter writer;
    std::cerr << writer.StartDocA("1.0", "UTF-8", false, true);
    error.ToXML(writer, std::cerr, "Fatal unhandled error");
    std::cerr << writer.EndDoc();
    std::cerr.flush();
}

} // namespace

bool TakeTerminateTurn()
{
    const std::uint32_t runsBefore = g_terminateCount.fetch_add(1);
    return static_cast<long long>(AlertManager::GetMaxFatalErrorReports()) > static_cast<long long>(runsBefore);
}

void ReportUncaughtError()
{
    if (!TakeTerminateTurn()) {
        return;
    }
    try {
        UnknownError standBy;
        Error current;
        CurrentErrors* errors = CurrentErrors::Instance();
        ReportError(errors != nullptr && errors->Get(current) ? current : static_cast<Error&>(standBy));
    } catch (...) {
        Platform::RethrowIfCancellation();
        WriteLastWords(std::cerr);
        WriteLastWords(std::cout);
    }
}

void QorTerminateHandler()
{
    // The process ends here: a pending cancellation must neither cut the report short nor unwind
    // out of a terminate handler.
    const Platform::CancellationDisabled noCancellation;
    ReportUncaughtError();
    Platform::CallProvider(&Platform::ProcessExit::Exit, -1);
    // Without the library's exit (it is published at load, before any handler is installed).
    std::_Exit(-1);
}

} // namespace Core
} // namespace Qor
