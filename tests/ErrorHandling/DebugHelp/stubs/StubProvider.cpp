// StubProvider.cpp - debug-help providers that fail in one way each, chosen when built.
#include "Platform/DebugHelpApi.h"

using namespace Qor::Platform;

#define STUB_EXPORT extern "C" __attribute__((visibility("default")))

#ifndef STUB_WITHOUT_SYMSETOPTIONS
STUB_EXPORT DWORD SymSetOptions(DWORD options) { return options; }
#endif

STUB_EXPORT BOOL SymCleanup(HANDLE) { return kTRUE; }

STUB_EXPORT BOOL SymInitialize(HANDLE, const char*, BOOL)
{
#ifdef STUB_SYMINITIALIZE_FAILS
    return kFALSE;
#else
    return kTRUE;
#endif
}
