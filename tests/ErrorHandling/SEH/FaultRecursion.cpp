// FaultRecursion.cpp - the other half of the endless recursion, in a source file of its own.
#include "FaultHelpers.h"

namespace FaultHelpers {

__attribute__((noipa, no_sanitize("undefined"))) int RecurseAgain(int depth)
{
    volatile char block[4096];
    block[0] = static_cast<char>(depth);
    return Recurse(depth + 1) + block[0];
}

} // namespace FaultHelpers
