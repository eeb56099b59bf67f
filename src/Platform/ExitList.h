// ExitList.h - the exit list of this module, run at dlclose and at process exit.
#pragma once

namespace Qor {
namespace Platform {

// Registers `handler` with this module's handle: it runs when the module is unloaded or the
// process exits, before the module's static objects built so far are destroyed.
void RegisterModuleExitHandler(void (*handler)()) noexcept;

} // namespace Platform
} // namespace Qor
