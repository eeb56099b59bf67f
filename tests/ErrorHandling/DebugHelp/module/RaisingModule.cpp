// RaisingModule.cpp - a module loaded after the symbols were initialised, which raises an error.
#include "Infrastructure/QorCore/Error.h"

extern "C" __attribute__((visibility("default"), noinline)) void RaiseFromModule()
{
    Qor::Core::InvalidParameter("module", 1).RaiseError(QOR_CODE_CONTEXT(), "Qor.Tests.CallStack");
}
