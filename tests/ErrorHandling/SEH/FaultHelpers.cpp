// FaultHelpers.cpp - faults the compiler cannot prove or remove; the undefined-behaviour sanitizer
// is kept out so that the fault itself is reached.
#include "FaultHelpers.h"

// noipa stops inlining and any analysis across the call, so callers can't be optimised on what the
// body does.
#define FAULTING __attribute__((noipa, no_sanitize("undefined")))

namespace FaultHelpers {

namespace {
const int kReadOnly = 7;
} // namespace

FAULTING int ReadNull()
{
    // The pointer itself is volatile, so its value is loaded at run time and the compiler can't
    // assume null.
    int* volatile pointer = nullptr;
    return *pointer;
}

FAULTING void WriteNull()
{
    volatile int* volatile pointer = nullptr;
    *pointer = 1;
}

FAULTING void WriteReadOnly()
{
    volatile int* volatile pointer = const_cast<int*>(&kReadOnly);
    *pointer = 8;
}

FAULTING int DivideByZero(int numerator)
{
    // A volatile divisor forces a real division, which traps in hardware.
    volatile int zero = 0;
    return numerator / zero;
}

FAULTING double Divide(double numerator, double denominator)
{
    // The volatile store keeps the operation even if the caller drops the result.
    volatile double result = numerator / denominator;
    return result;
}

FAULTING double Multiply(double left, double right)
{
    volatile double result = left * right;
    return result;
}

FAULTING void ExecuteIllegal() { __asm__ volatile("ud2"); }

FAULTING void ExecutePrivileged() { __asm__ volatile("hlt"); }

FAULTING int ReadByte(const volatile char* address) { return *address; }

FAULTING int Recurse(int depth)
{
    volatile char block[4096];
    block[0] = static_cast<char>(depth);
    // Reading the block after the call rules out a tail call, so each level keeps its 4096 bytes.
    return RecurseAgain(depth + 1) + block[0];
}

} // namespace FaultHelpers
