// OtherRaisingModule.cpp - a second module with the same code as RaisingModule.cpp under another
// name, loaded where the first one was after it is unloaded.
#include "Infrastructure/QorCore/Error.h"

extern "C" __attribute__((visibility("default"), noinline)) void RaiseFromOtherModule()
{
    Qor::Core::InvalidParameter("module", 1).RaiseError(QOR_CODE_CONTEXT(), "Qor.Tests.CallStack");
}
