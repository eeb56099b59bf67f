// UpwardCalls.h - every call that goes up the layers: the hooks, who provides each and who calls it.
//
// A lower folder that must reach a service above it names a hook: a small interface declared here.
// The folder above implements it with a provider, which it publishes in the hook's ServiceSlot at
// load (the HOOKS tier, before anything may raise); the lower folder calls it through CallProvider
// or AskProvider, which do nothing (or give the fallback) while no provider is published. A test
// puts a provider of its own in place with SubstituteProvider (TestSupport/SubstitutedProvider.h).
//
// The providers hold no state: each forwards to a service found through that service's own slot,
// whose withdrawal rule covers the call, or to code that lives as long as the library. So they
// stay published until the library is unmapped.
//
//   Hook                    Provided by                                      Called by
//   AlertServices           ErrorHandling/AlertServicesProvider.cpp          ErrorCore: Error, Warning
//   CallStackSource         ErrorHandling/DebugHelp/CallStack.cpp            ErrorCore: Error
//   TimeStampSource         Time/Time.cpp                                    ErrorCore: AlertInfo
//   ProcessFactsSource      System/System.cpp                                ErrorCore: CodeContext;
//                                                                            Threads: Queue
//   LogSink                 Log/LogManagerQueue.cpp                          ErrorCore: Assert;
//                                                                            Threads: Thread, ThreadControl;
//                                                                            ErrorHandling: FatalErrorReport
//   FaultServices           ErrorHandling/DebugHelp/SEHServiceRegistration.cpp
//                                                                            ErrorHandling: SEHError,
//                                                                            SEHAdapter, MicrosoftSEHAdapter;
//                                                                            Frame: Library
//   ThreadTranslatorSource  ErrorHandling/MicrosoftSEHAdapter.cpp            Platform/Posix: ThreadFaults
//   ProcessExit             Frame/Library.cpp                                ErrorHandling: TerminateHandler
#pragma once

#include "Infrastructure/QorCore/Export.h"
#include "Platform/FaultHooks.h"
#include "Platform/ServiceSlot.h"

#include <boost/shared_ptr.hpp>

#include <string>
#include <utility>
#include <vector>

namespace Qor {
namespace Core {
class AlertInfo;
class CodeContext;
class Error;
class Warning;
} // namespace Core

namespace Platform {

// A call stack as alerts carry it (AlertInfo::ContextStackPtr).
typedef boost::shared_ptr<std::vector<Core::CodeContext>> ContextStackPtr;

// The alert manager and the alert output, as the raise paths of errors and warnings reach them.
class QORCORE_INTERNAL AlertServices {
public:
    virtual ~AlertServices() = default;
    // Tells the alert listeners that `error` was raised; then, with `offerToHandlers`, offers it to
    // the error handlers of its types. True when a handler took it.
    virtual bool ErrorRaised(Core::Error& error, bool offerToHandlers) = 0;
    // Tells the alert listeners that the raised `error` was handled.
    virtual void ErrorHandled(Core::Error& error) = 0;
    // Tells the alert listeners of `warning`, unless its class has reached its limit.
    virtual void WarningRaised(Core::Warning& warning) = 0;
    // Writes `alert` with its `circumstance` as XML to standard error; never throws.
    virtual void WriteToStandardError(const Core::AlertInfo& alert, const std::string& circumstance) = 0;
};

// The debug-help support's capture of the calling thread's call stack.
class QORCORE_INTERNAL CallStackSource {
public:
    virtual ~CallStackSource() = default;
    // At most maxDepth + 1 frames, innermost first; empty when none can be captured.
    virtual ContextStackPtr Capture(int maxDepth) = 0;
};

// The time's text form for an alert's "TimeStamp".
class QORCORE_INTERNAL TimeStampSource {
public:
    virtual ~TimeStampSource() = default;
    // The local time now, as Time::ToString writes it.
    virtual std::string Now() = 0;
};

// The facts a code context carries about the process, thread, host and operating system, as
// texts; an empty text is left out of the context.
struct ProcessFacts {
    std::string processName;
    std::string processId;
    std::string threadName;
    std::string threadId;
    std::string operatingSystem;
    std::string hostName;
};

// The process-facts service, read on any thread outside every lock of the error machinery. Its
// operations never raise and leave what they cannot fill as it is.
class QORCORE_INTERNAL ProcessFactsSource {
public:
    virtual ~ProcessFactsSource() = default;
    // The facts for the calling thread.
    virtual void Fill(ProcessFacts& facts) = 0;
    // The process's name for reports.
    virtual void ProcessName(std::string& name) = 0;
};

// The log manager, as the code below it writes to the log.
class QORCORE_INTERNAL LogSink {
public:
    virtual ~LogSink() = default;
    // Writes `text` at severity 2 (Error) through the logger of `loggerPath`.
    virtual void WriteLine(const std::string& loggerPath, const std::string& text) = 0;
    // Logs `error` as a raised error ("Error Raised"): neither broadcast, counted nor thrown.
    virtual void ErrorRaised(Core::Error& error) = 0;
    // Turns buffering off, so that every entry from now on is written at once.
    virtual void StopBuffering() = 0;
};

// What fault translation and the library's unload take from the debug-help support.
class QORCORE_INTERNAL FaultServices {
public:
    virtual ~FaultServices() = default;
    // The call stack from a fault's stored context, at most maxDepth + 1 frames; empty when none
    // can be walked.
    virtual ContextStackPtr CallStackFromFault(EXCEPTION_POINTERS& pointers, int maxDepth) = 0;
    // The library's unhandled-exception filter.
    virtual TopLevelExceptionFilter ExceptionFilter() = 0;
    // Withdraws the loaded debug-help instance, which unloads the provider; never throws. The unload
    // handler calls it before it destroys the services the instance reads.
    virtual void ReleaseDebugHelp() = 0;
};

// The translator every library thread installs before it runs its task.
class QORCORE_INTERNAL ThreadTranslatorSource {
public:
    virtual ~ThreadTranslatorSource() = default;
    virtual SETranslator Translator() = 0;
};

// The library's exit, as the terminate handler ends the process.
class QORCORE_INTERNAL ProcessExit {
public:
    virtual ~ProcessExit() = default;
    // Ends the process with `status` through the library's exit; never returns.
    virtual void Exit(int status) = 0;
};

// For the library's tests, whose programs cannot name the library's own slots: hands out
// `substitute` (null: none) as the hook's provider, as ServiceSlot::Substitute does, and returns
// the provider handed out before. Defined for each hook above.
template <class Hook> QORCORE_INTERNAL Hook* SubstituteProvider(Hook* substitute) noexcept;

// Builds a provider of type Provider (an implementation of Hook without members of its own) in the
// hook's slot and publishes it; nothing when the slot holds one already.
template <class Hook, class Provider> void PublishProvider()
{
    if (ServiceSlot<Hook>::template Create<Provider>() != nullptr) {
        ServiceSlot<Hook>::Publish();
    }
}

// Calls `use` with the hook's provider, as one call into its slot's service (ServiceSlot.h); false,
// without calling, when none is published or its withdrawal has begun.
template <class Hook, class Use> bool WithProvider(Use&& use)
{
    Hook* const provider = ServiceSlot<Hook>::Get();
    if (provider == nullptr) {
        return false;
    }
    const typename ServiceSlot<Hook>::Call call(provider);
    if (!call) {
        return false;
    }
    use(*provider);
    return true;
}

// The two below stay out of line, so that a frame of a caller that raises or walks its call stack
// through a hook keeps its own source file; their frames are hidden from call stacks.

// Calls `operation` of the hook's provider with `args`; false when there was none to call.
template <class Hook, class... Params, class... Args>
__attribute__((noinline)) bool CallProvider(void (Hook::*operation)(Params...), Args&&... args)
{
    return WithProvider<Hook>([&](Hook& provider) { (provider.*operation)(std::forward<Args>(args)...); });
}

// The answer of `operation` of the hook's provider with `args`; `fallback` when there was none to ask.
template <class Hook, class Result, class... Params, class... Args>
__attribute__((noinline)) Result AskProvider(Result fallback, Result (Hook::*operation)(Params...), Args&&... args)
{
    WithProvider<Hook>([&](Hook& provider) { fallback = (provider.*operation)(std::forward<Args>(args)...); });
    return fallback;
}

} // namespace Platform
} // namespace Qor
