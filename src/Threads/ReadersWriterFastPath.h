// ReadersWriterFastPath.h - the untraced readers-writer lock: one state word and per-thread counts.
#pragma once

#include "Infrastructure/QorCore/Elapse.h"
#include "Infrastructure/QorCore/Export.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <unordered_map>

namespace Qor {
namespace Core {

// What a readers-writer lock shows of its waiters.
struct ReadersWriterWaiting {
    int readers;
    int writers;
};

// Grants and refuses as the traced ReadersWriterMutex does, without its internal lock on the way
// in or out. The state is one word: the number of threads in the word's reader set, the
// write-held flag, and the counts of waiting writers and readers. A new reader that finds no
// writer holding or waiting counts itself in one of a few reader slots instead (each on a line of
// its own, picked per thread), so that readers on different threads do not write one line: a
// writer that finds readers in the slots waits as it waits for those of the word, and gets in by
// raising the write-held flag while the slots are empty. Each thread keeps its own read and write counts per lock, keyed by a serial
// that no other lock shares. Threads that must wait sleep under a separate mutex and are woken
// only where a change of state can grant them. Thread-safe. Hidden from the library's symbol
// table, so that calls into it are direct.
class __attribute__((visibility("hidden"))) ReadersWriterFastPath {
public:
    // The outcome of an unlock that the caller may report.
    enum class Unlocked { kDone, kNothingHeld, kOtherThreadWrites };

    ReadersWriterFastPath();
    ReadersWriterFastPath(const ReadersWriterFastPath&) = delete;
    ReadersWriterFastPath& operator=(const ReadersWriterFastPath&) = delete;

    bool TryRead();
    void WaitRead()
    {
        if (!TryRead()) {
            WaitRead(nullptr);
        }
    }
    bool TimedWaitRead(const Elapse& timeout);
    Unlocked ReadUnlock();

    bool TryWrite();
    void WaitWrite();
    bool TimedWaitWrite(const Elapse& timeout);
    Unlocked WriteUnlock();

    ReadersWriterWaiting Waiting() const;

    // One thread's counts of its locks of one mutex, and where its reads are counted: 0 in the
    // word, else the index of its reader slot + 1.
    struct Held {
        std::uint32_t reads;
        std::uint32_t writes;
        std::uint32_t slot;
    };

    struct Slot;

private:
    typedef std::chrono::steady_clock Clock;
    class WaitingReader;
    class WaitingWriter;

    // Turns a waiter re-tests the word before it sleeps.
    static constexpr int kSpins = 200;
    static constexpr int kReaderSlots = 16;
    struct alignas(64) ReaderSlot {
        std::atomic<std::uint32_t> count{0};
    };

    // A read by a thread that already reads or writes.
    bool ReadAgain(Held& held);
    // Counts a new reader in its slot when no writer holds or waits; its slot's index + 1, or 0.
    std::uint32_t EnterSlot();
    std::uint32_t SpinIntoSlot();
    // Takes a reader out of slot `index`, waking writers that may wait for the slots to drain.
    void LeaveSlot(std::uint32_t index);
    // Counts a reader of a slot in the word instead, as a reader that takes the write lock is.
    void MoveToWord(Held& held);
    bool SlotsEmpty() const;

    // One compare-and-swap loop that grants while the test allows, taking `leave` off the word
    // with the grant (a writer adds `change`).
    bool GrantRead(std::uint64_t& state, bool reads, std::uint64_t leave);
    // `waitLocked` when the caller holds the wait mutex.
    bool GrantWrite(std::uint64_t& state, bool inSet, std::uint64_t change, bool waitLocked = false);
    bool WaitRead(const Clock::time_point* deadline);
    bool WaitWrite(const Clock::time_point* deadline);
    // A waiter re-tests the word for a few turns, then sleeps until woken or `deadline` passed.
    bool SpinRead(bool reads);
    bool SleepRead(bool reads, const Clock::time_point* deadline);
    bool SpinWrite(const WaitingWriter& waiting, bool reads);
    bool SleepWrite(WaitingWriter& waiting, bool reads, const Clock::time_point* deadline);
    // Waits, counted as a waiting writer, until the word grants the write lock.
    bool WaitForWord(bool reads, const Clock::time_point* deadline);
    // Sleeps until the wake epoch moves past `epoch`; false when `deadline` passed first.
    bool Sleep(std::unique_lock<std::mutex>& lock, std::condition_variable& wake, std::uint64_t& epoch,
               const Clock::time_point* deadline);
    // Wakes the sleeping readers, writers or both, if any sleep.
    void WakeSleepers(bool readers, bool writers);
    // As WakeSleepers, with the wait mutex held.
    void NotifySleepers(bool readers, bool writers);
    // Wakes the readers when no writer is left to give way to.
    void ReadersMayTry(std::uint64_t state);

    // This thread's counts for this lock, or null and the first free slot of its table.
    Held* Lookup(Slot*& free);
    Held* LookupOverflow();
    Held* Claim(Held* held, Slot* free);
    // Frees an overflow entry whose counts both reached 0.
    void Drop(Held* held);
    void DropOverflow();

    // The word and the serial share a line that every operation reads; the reader slots and
    // what sleeping threads write live on the lines after it.
    alignas(64) std::atomic<std::uint64_t> m_state;
    const std::uint64_t m_serial;
    ReaderSlot m_slots[kReaderSlots];
    alignas(64) std::mutex m_wait;
    std::condition_variable m_readersWake;
    std::condition_variable m_writersWake;
    std::uint64_t m_epoch;
    std::atomic<int> m_sleepingReaders;
    std::atomic<int> m_sleepingWriters;
    // The counts of threads whose own table was full.
    std::mutex m_overflowLock;
    std::unordered_map<std::uint32_t, Held> m_overflow;
};

} // namespace Core
} // namespace Qor
