// Thread.h - the library's threads.
#pragma once

#include "Infrastructure/QorCore/Export.h"

#include <cstdint>

namespace Qor {
namespace Core {

class QORCORE_API Thread {
public:
    // The calling thread's system id, never 0; usable from the start, on any thread. Ids of
    // ended threads are reused.
    static std::uint32_t GetCurrentId();
};

} // namespace Core
} // namespace Qor
