// VariableCalls.h - what the recording provider saw of the walk's variable calls.
#pragma once

#include "Platform/WinTypes.h"

// Every other SymSetContext fails; the walk must not enumerate after a failed one.
struct VariableCalls {
    int setContexts;
    int enumerations;
    int malformedEnumerations;
    int callbacksStopping;
    Qor::Platform::DWORD64 instructionOffsets[256];
};
