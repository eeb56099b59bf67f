// KeptFacts.h - the process facts a thread keeps between the code contexts it makes (internal).
#pragma once

#include "Infrastructure/QorCore/Export.h"
#include "Platform/UpwardCalls.h"

#include <cstdint>

namespace Qor {
namespace Core {

// The count of changes to any fact a thread may keep: a process or thread name set, a System made
// or destroyed. Trivially destructible, so it can still be read on the exit path.
class QORCORE_INTERNAL FactsVersion {
public:
    static std::uint64_t Current() noexcept;
    // Called after each change, so that a thread that read the older count reads the facts again.
    static void Bump() noexcept;
};

// Fills `facts` with what the calling thread kept at `version`, if it kept anything then under its
// present thread id (a forked child's thread has a new one); false, leaving `facts` alone, if not.
QORCORE_INTERNAL bool TakeKeptFacts(Platform::ProcessFacts& facts, std::uint64_t version);

// Keeps `facts`, read at `version`, for the calling thread; keeps nothing when a text is too long
// for the thread's fixed storage, so that such facts are read every time.
QORCORE_INTERNAL void KeepFacts(const Platform::ProcessFacts& facts, std::uint64_t version) noexcept;

} // namespace Core
} // namespace Qor
