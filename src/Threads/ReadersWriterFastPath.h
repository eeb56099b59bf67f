// ReadersWriterFastPath.h - the untraced readers-writer lock: one state word and per-thread counts.
#pragma once

#include "Infrastructure/QorCore/Elapse.h"
#include "Infrastructure/QorCore/Export.h"

#include "Threads/ReadersWriterWord.h"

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

    // Inline: the first read lock of a thread that read this mutex before, and its last unlock,
    // one look-up of the thread's counts and one atomic operation each; all else out of line.
    bool TryRead();
    void WaitRead();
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

    // One thread's counts for one lock, found by the lock's serial; a slot whose counts are both 0
    // is free for any lock.
    struct Slot {
        std::uint64_t serial;
        Held held;
    };

    static constexpr int kTableSlots = 8;
    // A thread's counts for up to kTableSlots locks at once. Trivially destructible, in the static
    // TLS block (small enough for a library loaded by dlopen).
    struct Table {
        Slot slots[kTableSlots];
        std::uint32_t overflowed; // locks whose counts for this thread live in their overflow map
        std::uint32_t readerSlot; // this thread's reader slot + 1, the same for every lock; 0 until picked
    };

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

    // This thread's counts when it holds no lock of this mutex, has its reader slot and its
    // counts are in its table, or null.
    Held* FreshCounts();
    // Counts a new reader that has its reader slot in it when no writer holds or waits; the slot's
    // index + 1, or 0.
    std::uint32_t EnterOwnSlot();
    // The first read lock of a thread whose counts are fresh, when its slot admits it at once.
    bool ReadAtOnce();
    // The read lock and unlock of every case.
    bool TryReadAnyway();
    void WaitReadAnyway();
    Unlocked ReadUnlockAnyway();
    // A read by a thread that already reads or writes.
    bool ReadAgain(Held& held);
    // As EnterOwnSlot, first picking the thread's reader slot if it has none.
    std::uint32_t EnterSlot();
    std::uint32_t SpinIntoSlot();
    // Takes a reader out of slot `index`, waking writers that may wait for the slots to drain.
    void LeaveSlot(std::uint32_t index)
    {
        m_slots[index].count.fetch_sub(1);
        if (ReadersWriterWord::WritersWait(m_state.load())) {
            WakeSleepers(false, true);
        }
    }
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
    // This thread's counts for this lock, or null.
    Held* Find();
    // As Find, without the overflow map.
    Held* FindInTable();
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

// Each thread's table. A constant initialiser needs no wrapper call, and the initial-exec model
// no __tls_get_addr call.
__attribute__((visibility("hidden"), tls_model("initial-exec"))) inline thread_local ReadersWriterFastPath::Table
    t_readersWriterCounts = {};

inline ReadersWriterFastPath::Held* ReadersWriterFastPath::FindInTable()
{
    // One compact loop: the fully unrolled one costs a chain of taken jumps on every hit.
#pragma GCC unroll 1
    for (Slot& slot : t_readersWriterCounts.slots) {
        if (slot.serial == m_serial) {
            return &slot.held;
        }
    }
    return nullptr;
}

inline ReadersWriterFastPath::Held* ReadersWriterFastPath::FreshCounts()
{
    Held* held = FindInTable();
    return held && held->reads == 0 && held->writes == 0 && t_readersWriterCounts.readerSlot != 0 ? held : nullptr;
}

inline std::uint32_t ReadersWriterFastPath::EnterOwnSlot()
{
    const auto admits = [](ReadersWriterWord::Word state) {
        return !ReadersWriterWord::WriteHeld(state) && !ReadersWriterWord::WritersWait(state);
    };
    if (!admits(m_state.load(std::memory_order_relaxed))) {
        return 0;
    }
    // The count, then the word; a writer raises the flag, then reads the counts: one of the two
    // sees the other.
    const std::uint32_t slot = t_readersWriterCounts.readerSlot;
    m_slots[slot - 1].count.fetch_add(1);
    if (__builtin_expect(!admits(m_state.load()), 0)) {
        LeaveSlot(slot - 1);
        return 0;
    }
    return slot;
}

inline bool ReadersWriterFastPath::ReadAtOnce()
{
    if (Held* held = FreshCounts()) {
        if (const std::uint32_t slot = EnterOwnSlot()) {
            *held = Held{1, 0, slot};
            return true;
        }
    }
    return false;
}

inline bool ReadersWriterFastPath::TryRead() { return ReadAtOnce() || TryReadAnyway(); }

inline void ReadersWriterFastPath::WaitRead()
{
    if (!ReadAtOnce()) {
        WaitReadAnyway();
    }
}

inline ReadersWriterFastPath::Unlocked ReadersWriterFastPath::ReadUnlock()
{
    Held* held = FindInTable();
    if (!held || held->reads != 1 || held->slot == 0) {
        return ReadUnlockAnyway();
    }
    held->reads = 0;
    LeaveSlot(held->slot - 1);
    return Unlocked::kDone;
}

} // namespace Core
} // namespace Qor
