// DescriptorIO.h - whole transfers on file descriptors: short ones continued, interrupted ones retried.
#pragma once

#include "Infrastructure/QorCore/Export.h"
#include "Platform/RetryAfterSignal.h"

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <string>

namespace Qor {
namespace Platform {

// What a whole transfer moved; `failed` with errno set when a call failed before its end.
struct Transferred {
    std::size_t bytes;
    bool failed;
};

// What a call that transferred nothing means: the end (reads) or a failure with EIO (writes).
enum class EZeroTransfer { eEND, eFAILURE };

// The loop under the transfers below: `call(done)` moves bytes from `done` on, as read(2) and
// write(2) do, returning their count, 0, or -1 with errno set. Calls a signal interrupts are
// retried and short ones continued until `size` bytes moved, a 0 return or a failure.
template <class Call> Transferred TransferAll(std::size_t size, EZeroTransfer zero, const Call& call)
{
    Transferred moved{0, false};
    while (moved.bytes < size) {
        const auto count = RetryAfterSignal(-1, call, moved.bytes);
        if (count == 0 && zero == EZeroTransfer::eEND) {
            return moved;
        }
        if (count <= 0) {
            if (count == 0) {
                errno = EIO;
            }
            moved.failed = true;
            return moved;
        }
        moved.bytes += static_cast<std::size_t>(count);
    }
    return moved;
}

// Writes the `size` bytes at `data` to `fd` at its file position, or from `offset` on (WriteAllAt).
// Returns the bytes written: `size`, or fewer with errno set when a write failed (EIO when one
// wrote nothing). Async-signal-safe.
QORCORE_INTERNAL std::size_t WriteAll(int fd, const void* data, std::size_t size) noexcept;
QORCORE_INTERNAL std::size_t WriteAllAt(int fd, const void* data, std::size_t size, std::int64_t offset) noexcept;

// Reads from `offset` on until `size` bytes are in `data` or the end is reached. Returns the bytes
// read (fewer than `size` at the end), or -1 with errno set when a read failed. Async-signal-safe.
QORCORE_INTERNAL std::int64_t ReadAllAt(int fd, void* data, std::size_t size, std::int64_t offset) noexcept;

// Appends what `fd` holds from its position to its end to `text`, stopping early once `text` is
// longer than `limit`. False with errno set when a read failed; what was read before stays.
QORCORE_INTERNAL bool ReadAll(int fd, std::string& text, std::size_t limit = std::string::npos);

} // namespace Platform
} // namespace Qor
