// Task.h - a unit of work for a thread, and the channel through which it learns to stop.
#pragma once

#include "Infrastructure/QorCore/Elapse.h"
#include "Infrastructure/QorCore/Error.h"
#include "Infrastructure/QorCore/Export.h"
#include "Infrastructure/QorCore/NoDelete.h"

namespace Qor {
namespace Core {

// What a running task asks its thread: whether someone wants it to stop.
class QORCORE_API TaskDirective {
public:
    // A directive that does not offer the wait that was called; %1% is the operation's name.
    QOR_ERROR_CLASS(UnimplementedInterface, LogicError, AlertInfo::eERROR,
                    "TaskDirective::%1% called but wasn't implemented by the TaskDirective subclass");

    TaskDirective() = default;
    TaskDirective(const TaskDirective&) = default;
    TaskDirective& operator=(const TaskDirective&) = default;
    virtual ~TaskDirective();

    // Whether a stop has been requested.
    virtual bool MustStop() = 0;
    // Wait for a stop request; these raise UnimplementedInterface under "Qor.Core.TaskDirective"
    // unless overridden.
    virtual void WaitForStopRequest();
    virtual bool TimedWaitForStopRequest(const Elapse& timeout);

    bool KeepRunning() { return !MustStop(); }
};

// The work a Thread runs once per start; the result of Run becomes the thread's result.
class QORCORE_API Task {
public:
    Task() = default;
    virtual ~Task();

    virtual int Run(TaskDirective& directive) = 0;
};

} // namespace Core
} // namespace Qor
