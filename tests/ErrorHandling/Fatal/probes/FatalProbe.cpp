// FatalProbe.cpp - a client program that dies of an uncaught error, or reports fatal errors itself,
// with its fatal-error base path set from the command line.
#include "ErrorHandling/FatalError.h"
#include "ErrorHandling/TerminateHandler.h"
#include "Infrastructure/QorCore/AlertManager.h"
#include "Infrastructure/QorCore/Library.h"
#include "Infrastructure/QorCore/LogManager.h"
#include "Infrastructure/QorCore/Singleton.h"
#include "Platform/DebugOutput.h"
#include "TestSupport/Files.h"
#include "TestSupport/ProbeMain.h"

#include <cstdio>
#include <exception>
#include <iostream>
#include <streambuf>
#include <stdexcept>
#include <string>

using namespace Qor::Core;

namespace {

// Prints every log entry to standard output.
class PrintingHandler : public IQorLogHandler {
public:
    void LoggerTreeChanged() override {}
    void HandleLogEntry(const QorLogEntry& entry) override
    {
        std::printf("log [%s] %s\n", entry.LogName.c_str(), entry.Message.c_str());
    }
};

// Filters out every alert, so only the uncaught fatal error, told without filters, reaches it.
class FatalListener : public AlertListener {
public:
    FatalListener() { SetSeverityMask(0); }
    void UncaughtFatalError(Error& error, const std::string& directory) override
    {
        std::printf("listener: fatal %s in %s\n", error.what(), directory.c_str());
    }
    void ErrorRaised(Error&) override { std::printf("listener: raised\n"); }
};

// Leaked: the program's own statics are destroyed before the library unloads.
PrintingHandler& g_handler = *new PrintingHandler;
FatalListener& g_listener = *new FatalListener;

// Destroyed by the shut-down that the unload handler makes; names the unload directory, then
// terminates.
class TerminatesWhenDestroyed : public Singleton<TerminatesWhenDestroyed> {
public:
    ~TerminatesWhenDestroyed() override
    {
        std::string path;
        const bool made = CreateFatalErrorPath(path);
        std::printf("unloading: %d, directory %s: %s\n", IsUnloading() ? 1 : 0, made ? "made" : "not made", path.c_str());
        std::terminate();
    }
};

// Tells of every handled error.
class HandledListener : public AlertListener {
public:
    void ErrorHandled(Error& error) override { std::printf("listener: handled %s\n", error.what()); }
};

HandledListener& g_handledListener = *new HandledListener;

// Keeps a raised error until the shut-down that the unload handler makes destroys it.
class KeepsRaisedError : public Singleton<KeepsRaisedError> {
public:
    boost::shared_ptr<Error> kept;
    ~KeepsRaisedError() override
    {
        kept.reset();
        std::printf("released, unloading: %d\n", IsUnloading() ? 1 : 0);
    }
};

// A standard error whose every write fails.
class FailingBuffer : public std::streambuf {
protected:
    int overflow(int) override { return traits_type::eof(); }
};

void IgnoreDebugText(const char*) {}

void RaiseUncaught() { InvalidParameter("units", "8").RaiseError(QOR_CODE_CONTEXT(), "Qor.Tests.Fatal", false); }

// Raises and catches one error, so that it is the thread's current error.
void RaiseCaught()
{
    try {
        RaiseUncaught();
    } catch (const Error&) {
    }
}

void Uncaught()
{
    AlertManager::Instance()->AddFatalErrorInfo("Build", "42");
    RaiseUncaught();
}

void UncaughtWithBrokenStandardError()
{
    std::cerr.rdbuf(new FailingBuffer); // leaked: the exit still flushes standard error
    std::cerr.exceptions(std::ios::badbit);
    RaiseUncaught();
}

void UncaughtForeignException() { throw std::runtime_error("not an error of the library"); }

void ReportBeyondTheLimit()
{
    AlertManager::SetMaxFatalErrorReports(3);
    RaiseCaught();
    for (int run = 0; run < 4; ++run) {
        ReportUncaughtError();
    }
}

void ReportTwice()
{
    for (int run = 0; run < 2; ++run) {
        UnknownError error("reported");
        ReportFatalError(error);
    }
}

void ReportBesideAnExistingReport()
{
    RaiseCaught();
    std::string path;
    CreateFatalErrorPath(path);
    TestSupport::WriteFile(path + "ErrorInfo.xml", "kept");
    ReportTwice();
}

void HandledAtUnload()
{
    AlertManager::Instance()->AddAlertListener(g_handledListener);
    try {
        RaiseUncaught();
    } catch (Error& error) {
        KeepsRaisedError::Instance()->kept = error.Clone();
    }
}

void TerminateAtUnload()
{
    RaiseCaught();
    TerminatesWhenDestroyed::Instance();
    std::printf("main done\n");
}

void TerminateAtUnloadAfterAnUncaughtError()
{
    TerminateAtUnload();
    RaiseUncaught();
}

// probe MODE BASE: runs the mode with the fatal-error base path BASE; the library is never shut down.
TestSupport::ProbeMode WithBasePath(void (*body)())
{
    return [body](const std::vector<std::string>& arguments) {
        if (arguments.size() != 1) {
            return TestSupport::kUnknownProbeMode;
        }
        Qor::Platform::SetDebugOutputSink(&IgnoreDebugText);
        InitializeQorCore();
        LogManager::Instance()->RegisterHandler(&g_handler);
        AlertManager::Instance()->AddAlertListener(g_listener);
        if (!AlertManager::Instance()->SetFatalErrorBasePath(arguments.front())) {
            return 3;
        }
        body();
        return 0;
    };
}

} // namespace

TestSupport::ProbeModes TestSupport::ProbeModeTable()
{
    return {
        {"uncaught", WithBasePath(&Uncaught)},
        {"broken-stderr", WithBasePath(&UncaughtWithBrokenStandardError)},
        {"none", WithBasePath(&UncaughtForeignException)},
        {"repeat", WithBasePath(&ReportBeyondTheLimit)},
        {"existing", WithBasePath(&ReportBesideAnExistingReport)},
        {"report-twice", WithBasePath(&ReportTwice)},
        {"handled-at-unload", WithBasePath(&HandledAtUnload)},
        {"unload", WithBasePath(&TerminateAtUnload)},
        {"twice", WithBasePath(&TerminateAtUnloadAfterAnUncaughtError)},
    };
}
