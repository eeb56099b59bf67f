// DumpPolicy.h - how much of the process a minidump holds.
#pragma once

namespace Qor {
namespace Core {

// The detail of a minidump; any other value writes a normal dump.
//
// A dump is not one instant of the process: each other thread is stopped only while its registers
// and stack are copied, and the rest of the memory is copied afterwards while every thread runs.
// Under every policy, eDUMP_FULL included, at most 256 MiB of memory is copied besides the stacks.
enum EDumpPolicy { eDUMP_SMALL = 1, eDUMP_MEDIUM = 2, eDUMP_FULL = 3 };

} // namespace Core
} // namespace Qor
