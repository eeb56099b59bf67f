// DumpPolicy.h - how much of the process a minidump holds.
#pragma once

namespace Qor {
namespace Core {

// The detail of a minidump; any other value writes a normal dump.
enum EDumpPolicy { eDUMP_SMALL = 1, eDUMP_MEDIUM = 2, eDUMP_FULL = 3 };

} // namespace Core
} // namespace Qor
