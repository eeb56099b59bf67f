// Task.cpp - the default waits of a task directive.
#include "Infrastructure/QorCore/Task.h"

#include "Infrastructure/QorCore/CodeContext.h"

namespace Qor {
namespace Core {

namespace {

const char* const kLOG_NAME = "Qor.Core.TaskDirective";

} // namespace

TaskDirective::~TaskDirective() = default;

void TaskDirective::WaitForStopRequest()
{
    UnimplementedInterface("WaitForStopRequest").RaiseError(QOR_CODE_CONTEXT(), kLOG_NAME, false);
}

bool TaskDirective::TimedWaitForStopRequest(const Elapse&)
{
    UnimplementedInterface("TimedWaitForStopRequest").RaiseError(QOR_CODE_CONTEXT(), kLOG_NAME, false);
    return false;
}

Task::~Task() = default;

} // namespace Core
} // namespace Qor
