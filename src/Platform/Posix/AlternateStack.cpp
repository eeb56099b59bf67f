// AlternateStack.cpp - the per-thread alternate signal stack a stack overflow is handled on.
#include "Platform/FaultSignals.h"

#include "Platform/StackBounds.h"

#include <csignal>
#include <cstddef>
#include <sys/mman.h>
#include <unistd.h>

namespace Qor {
namespace Platform {

namespace {

constexpr std::size_t kALTERNATE_STACK_SIZE = 256 * 1024;

// The stack this thread's install made and the one it replaced; trivially destructible.
struct AlternateStackRecord {
    void* mapping;
    std::size_t mappingSize;
    stack_t previous;
};

// A null mapping means this thread has nothing of ours to free. The initial-exec model reaches the
// record without a lazy TLS allocation.
thread_local AlternateStackRecord t_stack __attribute__((tls_model("initial-exec"))) = {nullptr, 0, {}};

} // namespace

void InstallThreadAlternateStack() noexcept
{
    CurrentStackBounds();
    stack_t current = {};
    // With a null first argument sigaltstack only reports the current stack; a repeated install
    // stops before asking.
    if (t_stack.mapping != nullptr || ::sigaltstack(nullptr, &current) != 0) {
        return;
    }
    // A big enough stack set up by someone else stays in use and is never recorded, so the free
    // leaves it alone.
    if ((current.ss_flags & SS_DISABLE) == 0 && current.ss_size >= kALTERNATE_STACK_SIZE) {
        return;
    }
    // The extra page is the guard at the low end, where a downward-growing stack would overrun:
    // with 4096-byte pages, 262144 + 4096 = 266240 bytes.
    const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    const std::size_t size = kALTERNATE_STACK_SIZE + page;
    void* mapping = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    if (mapping == MAP_FAILED) {
        return;
    }
    ::mprotect(mapping, page, PROT_NONE);
    stack_t stack = {};
    stack.ss_sp = static_cast<char*>(mapping) + page;
    stack.ss_size = kALTERNATE_STACK_SIZE;
    if (::sigaltstack(&stack, nullptr) != 0) {
        ::munmap(mapping, size);
        return;
    }
    // Recorded only once the system has accepted the stack.
    t_stack = {mapping, size, current};
}

// Must run on the thread that installed the stack; the old one is restored before the unmapping,
// so the kernel never holds a dead address.
void FreeThreadAlternateStack() noexcept
{
    if (t_stack.mapping == nullptr) {
        return;
    }
    stack_t previous = t_stack.previous;
    if ((previous.ss_flags & SS_DISABLE) != 0) {
        previous = {};
        previous.ss_flags = SS_DISABLE;
    }
    ::sigaltstack(&previous, nullptr);
    ::munmap(t_stack.mapping, t_stack.mappingSize);
    t_stack = {nullptr, 0, {}};
}

} // namespace Platform
} // namespace Qor
