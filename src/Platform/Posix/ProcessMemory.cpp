// ProcessMemory.cpp - own-process reads through process_vm_readv, else /proc/self/mem.
#include "Platform/ProcessMemory.h"

#include "Platform/CancellationDisabled.h"
#include "Platform/DescriptorIO.h"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <sys/uio.h>
#include <unistd.h>

namespace Qor {
namespace Platform {

namespace {

// The memory file, opened at the first read that needs it and kept for the process.
int MemoryFile()
{
    static std::atomic<int> descriptor(-1);
    int current = descriptor.load(std::memory_order_acquire);
    if (current >= 0) {
        return current;
    }
    const int opened = ::open("/proc/self/mem", O_RDONLY | O_CLOEXEC);
    if (opened < 0) {
        return -1;
    }
    if (!descriptor.compare_exchange_strong(current, opened, std::memory_order_acq_rel)) {
        ::close(opened);
        return current;
    }
    return opened;
}

} // namespace

BOOL ReadProcessMemoryFromFile(const void* address, void* buffer, std::size_t size)
{
    const int descriptor = MemoryFile();
    if (descriptor < 0) {
        return kFALSE;
    }
    // pread is a cancellation point; a read that is part of a walk is not one.
    const CancellationDisabled noCancel;
    const auto offset = static_cast<std::int64_t>(reinterpret_cast<std::uintptr_t>(address));
    return ReadAllAt(descriptor, buffer, size, offset) == static_cast<std::int64_t>(size) ? kTRUE : kFALSE;
}

BOOL ReadProcessMemory(HANDLE, const void* address, void* buffer, std::size_t size, std::size_t* read)
{
    if (read != nullptr) {
        *read = 0;
    }
    if (size == 0) {
        return kTRUE;
    }
    const iovec local = {buffer, size};
    const iovec remote = {const_cast<void*>(address), size};
    const ssize_t got = ::process_vm_readv(::getpid(), &local, 1, &remote, 1, 0);
    // A partial read stopped at an unreadable page, which the file cannot read either; a refusal of
    // the call itself (no such call, a sandbox) leaves the file.
    BOOL complete = got >= 0 && static_cast<std::size_t>(got) == size ? kTRUE : kFALSE;
    if (got < 0 && (errno == ENOSYS || errno == EPERM)) {
        complete = ReadProcessMemoryFromFile(address, buffer, size);
    }
    if (complete && read != nullptr) {
        *read = size;
    }
    return complete;
}

void LocalFree(void* memory) { std::free(memory); }

} // namespace Platform
} // namespace Qor
