// TerminateHandler.h - the library's process-wide terminate handler.
#pragma once

namespace Qor {
namespace Core {

// Installed by the alert manager; ends the process with status -1 and never returns.
[[noreturn]] void QorTerminateHandler();

} // namespace Core
} // namespace Qor
