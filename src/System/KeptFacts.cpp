// KeptFacts.cpp - per-thread copies of the process facts, in fixed storage.
#include "System/KeptFacts.h"

#include "Platform/ThreadId.h"

#include <atomic>
#include <cstring>
#include <type_traits>

namespace Qor {
namespace Core {

namespace {

// A text of at most N bytes kept in place: thread-local values must be trivially destructible.
template <std::size_t N> struct KeptText {
    std::uint32_t size;
    char text[N];

    bool Keep(const std::string& from) noexcept
    {
        if (from.size() > N) {
            return false;
        }
        size = static_cast<std::uint32_t>(from.size());
        std::memcpy(text, from.data(), from.size());
        return true;
    }
    void CopyTo(std::string& to) const { to.assign(text, size); }
};

// Host names have at most 64 bytes; the other sizes hold every name met in practice.
struct ThreadKeptFacts {
    std::uint64_t version; // 0: nothing kept
    std::uint32_t threadId;
    KeptText<256> processName;
    KeptText<16> processId;
    KeptText<128> threadName;
    KeptText<16> threadIdText;
    KeptText<128> operatingSystem;
    KeptText<64> hostName;
};
static_assert(std::is_trivially_destructible<ThreadKeptFacts>::value, "kept in a thread_local");

thread_local ThreadKeptFacts t_kept;

std::atomic<std::uint64_t> s_version{1};

} // namespace

std::uint64_t FactsVersion::Current() noexcept { return s_version.load(std::memory_order_acquire); }

void FactsVersion::Bump() noexcept { s_version.fetch_add(1, std::memory_order_acq_rel); }

bool TakeKeptFacts(Platform::ProcessFacts& facts, std::uint64_t version)
{
    const ThreadKeptFacts& kept = t_kept;
    if (kept.version != version || kept.threadId != Platform::CurrentThreadId()) {
        return false;
    }
    kept.processName.CopyTo(facts.processName);
    kept.processId.CopyTo(facts.processId);
    kept.threadName.CopyTo(facts.threadName);
    kept.threadIdText.CopyTo(facts.threadId);
    kept.operatingSystem.CopyTo(facts.operatingSystem);
    kept.hostName.CopyTo(facts.hostName);
    return true;
}

void KeepFacts(const Platform::ProcessFacts& facts, std::uint64_t version) noexcept
{
    ThreadKeptFacts& kept = t_kept;
    kept.version = 0;
    if (kept.processName.Keep(facts.processName) && kept.processId.Keep(facts.processId) &&
        kept.threadName.Keep(facts.threadName) && kept.threadIdText.Keep(facts.threadId) &&
        kept.operatingSystem.Keep(facts.operatingSystem) && kept.hostName.Keep(facts.hostName)) {
        kept.threadId = Platform::CurrentThreadId();
        kept.version = version;
    }
}

} // namespace Core
} // namespace Qor
