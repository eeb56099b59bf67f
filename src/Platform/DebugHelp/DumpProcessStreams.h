// DumpProcessStreams.h - the minidump streams read from /proc: handles, thread times, unloaded modules.
#pragma once

#include "Platform/DebugHelp/DumpBuffer.h"
#include "Platform/DebugHelp/UnloadedModules.h"

#include <cstdint>
#include <vector>

namespace Qor {
namespace DebugHelp {

// One entry per open descriptor: its kind, what it refers to, its descriptor and status flags.
void AddHandleData(DumpBuffer& dump);
// Creation, user and kernel times (100 ns units) and the affinity of each thread.
void AddThreadInfoList(DumpBuffer& dump, const std::vector<std::uint32_t>& threads);
// The modules unloaded before the dump, as far as the provider saw them go.
void AddUnloadedModuleList(DumpBuffer& dump, const std::vector<UnloadedModule>& modules);

} // namespace DebugHelp
} // namespace Qor
