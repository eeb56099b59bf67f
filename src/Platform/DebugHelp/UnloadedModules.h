// UnloadedModules.h - the modules the provider saw go away between two module reports.
#pragma once

#include <elfutils/libdwfl.h>

#include <cstdint>
#include <string>
#include <vector>

namespace Qor {
namespace DebugHelp {

struct UnloadedModule {
    std::string path;
    std::uint64_t base;
    std::uint32_t size;
};

// Records each module of the session's current report whose file is no longer mapped; called
// before the modules are reported again.
void NoteUnloadedModules(Dwfl* dwfl);
// Every module recorded so far, oldest first.
const std::vector<UnloadedModule>& UnloadedModules();

} // namespace DebugHelp
} // namespace Qor
