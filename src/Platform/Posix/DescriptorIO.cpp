// DescriptorIO.cpp - whole transfers with read, write, pread and pwrite.
#include "Platform/DescriptorIO.h"

#include <algorithm>
#include <sys/types.h>
#include <unistd.h>

namespace Qor {
namespace Platform {

namespace {

// Linux moves at most this much in one call; asking for less keeps every count an ssize_t.
constexpr std::size_t kLargestCall = 0x7ffff000;

// A read adds at most this much to a text at a time.
constexpr std::size_t kReadStep = 65536;

std::size_t CallSize(std::size_t size, std::size_t done) { return std::min(size - done, kLargestCall); }

off_t At(std::int64_t offset, std::size_t done) { return static_cast<off_t>(offset) + static_cast<off_t>(done); }

} // namespace

std::size_t WriteAll(int fd, const void* data, std::size_t size) noexcept
{
    const char* const bytes = static_cast<const char*>(data);
    return TransferAll(size, EZeroTransfer::eFAILURE, [&](std::size_t done) {
               return ::write(fd, bytes + done, CallSize(size, done));
           }).bytes;
}

std::size_t WriteAllAt(int fd, const void* data, std::size_t size, std::int64_t offset) noexcept
{
    const char* const bytes = static_cast<const char*>(data);
    return TransferAll(size, EZeroTransfer::eFAILURE, [&](std::size_t done) {
               return ::pwrite(fd, bytes + done, CallSize(size, done), At(offset, done));
           }).bytes;
}

std::int64_t ReadAllAt(int fd, void* data, std::size_t size, std::int64_t offset) noexcept
{
    char* const bytes = static_cast<char*>(data);
    const Transferred read = TransferAll(size, EZeroTransfer::eEND, [&](std::size_t done) {
        return ::pread(fd, bytes + done, CallSize(size, done), At(offset, done));
    });
    return read.failed ? -1 : static_cast<std::int64_t>(read.bytes);
}

bool ReadAll(int fd, std::string& text, std::size_t limit)
{
    for (;;) {
        const std::size_t start = text.size();
        text.resize(start + kReadStep);
        const Transferred read = TransferAll(kReadStep, EZeroTransfer::eEND, [&](std::size_t done) {
            return ::read(fd, &text[start + done], kReadStep - done);
        });
        text.resize(start + read.bytes);
        if (read.failed || read.bytes < kReadStep || text.size() > limit) {
            return !read.failed;
        }
    }
}

} // namespace Platform
} // namespace Qor
