// Thread.cpp - the library's threads.
#include "Infrastructure/QorCore/Thread.h"

#include "Platform/ThreadId.h"

namespace Qor {
namespace Core {

std::uint32_t Thread::GetCurrentId() { return Platform::CurrentThreadId(); }

} // namespace Core
} // namespace Qor
