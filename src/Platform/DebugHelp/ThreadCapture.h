// ThreadCapture.h - the registers and stacks of the threads of this process, for a dump.
#pragma once

#include "Platform/DebugHelp/ProcessMemory.h"
#include "Platform/ExceptionTypes.h"

#include <cstdint>
#include <vector>

namespace Qor {
namespace DebugHelp {

// A thread as the dump lists it; without a context its stack is empty too.
struct ThreadState {
    std::uint32_t id = 0;
    bool hasContext = false;
    Platform::CONTEXT context = {};
    std::uint64_t stackStart = 0;
    std::vector<std::uint8_t> stack;
};

// The threads of /proc/self/task, the calling thread first with `context`. Every other thread is
// stopped by a signal while its registers and stack are copied and then released; one that does
// not answer within 500 ms is listed by its id only.
std::vector<ThreadState> CaptureThreads(const Platform::CONTEXT& context, const std::vector<Mapping>& mappings);

} // namespace DebugHelp
} // namespace Qor
