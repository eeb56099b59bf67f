// ModuleChanges.cpp - the dynamic loader's own load and unload counts.
#include "Platform/ModuleChanges.h"

#include <link.h>

namespace Qor {
namespace Platform {

namespace {

// Every module reports the same counts: the first one is enough.
int ReadCounts(dl_phdr_info* info, size_t, void* data)
{
    *static_cast<std::uint64_t*>(data) = info->dlpi_adds + info->dlpi_subs;
    return 1;
}

} // namespace

std::uint64_t ModuleChanges() noexcept
{
    std::uint64_t changes = 0;
    ::dl_iterate_phdr(ReadCounts, &changes);
    return changes;
}

} // namespace Platform
} // namespace Qor
