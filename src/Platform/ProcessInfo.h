// ProcessInfo.h - facts about the running process and the machine.
#pragma once

#include "Infrastructure/QorCore/Export.h"

#include <cstdint>
#include <optional>
#include <string>

namespace Qor {
namespace Platform {

// The executable's full file name, or empty when it cannot be read.
QORCORE_INTERNAL std::string ExecutablePath();
// The working directory, or nullopt when it cannot be read.
QORCORE_INTERNAL std::optional<std::string> WorkingDirectory();
// Makes `hostPath` the working directory; false when it cannot.
QORCORE_INTERNAL bool SetWorkingDirectory(const std::string& hostPath);
// The full host name, or empty.
QORCORE_INTERNAL std::string HostName();
// The distribution's name (PRETTY_NAME of /etc/os-release), a blank, and the kernel's name and
// release; the kernel part alone without the distribution's name.
QORCORE_INTERNAL std::string OperatingSystemName();
QORCORE_INTERNAL std::uint32_t ProcessId() noexcept;
// The processors online (affinity and cgroup limits are not taken into account).
QORCORE_INTERNAL std::uint32_t ProcessorCount() noexcept;
// The start time of a thread of this process in clock ticks since boot, or 0 when it is gone.
// Together with the id it names one thread: Linux reuses the ids of ended threads.
QORCORE_INTERNAL std::uint64_t ThreadStartTime(std::uint32_t threadId);
// The calling thread's start time, read once per thread.
QORCORE_INTERNAL std::uint64_t CurrentThreadStartTime();

} // namespace Platform
} // namespace Qor
