// ReadersWriterFastPath.cpp - grants and unlocks by compare-and-swap on one word, with per-thread counts.
#include "Threads/ReadersWriterFastPath.h"

#include "Platform/SpinPause.h"
#include "Platform/ThreadId.h"
#include "Threads/ReadersWriterWord.h"

#include <limits>
#include <thread>

namespace Qor {
namespace Core {

using namespace ReadersWriterWord;

namespace {

// Turns a reader of a slot waits for a writer's passing flag before it yields the processor.
constexpr int kFlagSpins = 100;

std::atomic<std::uint64_t> g_nextSerial{1};
std::atomic<std::uint32_t> g_nextReaderSlot{0};

bool Holds(const ReadersWriterFastPath::Held& held) { return held.reads != 0 || held.writes != 0; }

std::chrono::steady_clock::time_point DeadlineAfter(const Elapse& timeout)
{
    typedef std::chrono::steady_clock Clock;
    const Clock::time_point now = Clock::now();
    const std::int64_t ticks = timeout.GetRawTimerTicks();
    const std::int64_t room = (std::numeric_limits<Clock::rep>::max() - now.time_since_epoch().count()) / 100;
    return now + std::chrono::nanoseconds((ticks < room ? ticks : room) * 100);
}

bool InTable(const ReadersWriterFastPath::Held* held)
{
    const ReadersWriterFastPath::Slot* slots = t_readersWriterCounts.slots;
    return held >= &slots[0].held && held <= &slots[ReadersWriterFastPath::kTableSlots - 1].held;
}

} // namespace

ReadersWriterFastPath::ReadersWriterFastPath()
    : m_state(0), m_serial(g_nextSerial.fetch_add(1, std::memory_order_relaxed)), m_epoch(0), m_sleepingReaders(0),
      m_sleepingWriters(0)
{
}

ReadersWriterFastPath::Held* ReadersWriterFastPath::Lookup(Slot*& free)
{
    free = nullptr;
    for (Slot& slot : t_readersWriterCounts.slots) {
        if (slot.serial == m_serial) {
            return &slot.held;
        }
        if (!free && !Holds(slot.held)) {
            free = &slot;
        }
    }
    return t_readersWriterCounts.overflowed == 0 ? nullptr : LookupOverflow();
}

ReadersWriterFastPath::Held* ReadersWriterFastPath::Find()
{
    Held* held = FindInTable();
    return held || t_readersWriterCounts.overflowed == 0 ? held : LookupOverflow();
}

ReadersWriterFastPath::Held* ReadersWriterFastPath::LookupOverflow()
{
    const std::lock_guard<std::mutex> guard(m_overflowLock);
    const auto it = m_overflow.find(Platform::CurrentThreadId());
    return it == m_overflow.end() ? nullptr : &it->second;
}

ReadersWriterFastPath::Held* ReadersWriterFastPath::Claim(Held* held, Slot* free)
{
    if (held) {
        return held;
    }
    if (free) {
        free->serial = m_serial;
        return &free->held;
    }
    const std::lock_guard<std::mutex> guard(m_overflowLock);
    Held& entry = m_overflow[Platform::CurrentThreadId()];
    ++t_readersWriterCounts.overflowed;
    return &entry;
}

void ReadersWriterFastPath::Drop(Held* held)
{
    if (!Holds(*held) && !InTable(held)) {
        DropOverflow();
    }
}

void ReadersWriterFastPath::DropOverflow()
{
    const std::lock_guard<std::mutex> guard(m_overflowLock);
    m_overflow.erase(Platform::CurrentThreadId());
    --t_readersWriterCounts.overflowed;
}

bool ReadersWriterFastPath::GrantRead(Word& state, bool reads, Word leave)
{
    const Word grant = reads ? 0 : kReader;
    while (ReadGrantable(state, reads, false)) {
        if (m_state.compare_exchange_weak(state, state + grant - leave)) {
            return true;
        }
    }
    return false;
}

// The readers of the slots count too: the flag raised, then the slots read, so that a reader that
// counted itself before it saw the flag is seen; the flag goes down again if one is there, and
// the threads it refused meanwhile are woken.
bool ReadersWriterFastPath::GrantWrite(Word& state, bool inSet, Word change, bool waitLocked)
{
    while (WriteGrantable(state, inSet)) {
        if (m_state.compare_exchange_weak(state, state + kWriteHeld + change)) {
            if (SlotsEmpty()) {
                return true;
            }
            state = m_state.fetch_sub(kWriteHeld + change) - (kWriteHeld + change);
            const bool readers = ReadersWait(state) && !WritersWait(state);
            waitLocked ? NotifySleepers(readers, WritersWait(state)) : WakeSleepers(readers, WritersWait(state));
            return false;
        }
    }
    return false;
}

std::uint32_t ReadersWriterFastPath::EnterSlot()
{
    if (t_readersWriterCounts.readerSlot == 0) {
        t_readersWriterCounts.readerSlot = g_nextReaderSlot.fetch_add(1, std::memory_order_relaxed) % kReaderSlots + 1;
    }
    return EnterOwnSlot();
}

bool ReadersWriterFastPath::TryReadAnyway()
{
    Slot* free;
    Held* held = Lookup(free);
    if (held && (held->reads > 0 || held->writes > 0)) {
        return ReadAgain(*held);
    }
    if (const std::uint32_t slot = EnterSlot()) {
        *Claim(held, free) = Held{1, 0, slot};
        return true;
    }
    Word state = m_state.load(std::memory_order_relaxed);
    if (!GrantRead(state, false, 0)) {
        if (!WriteHeld(state)) {
            WakeSleepers(false, true); // a fresh refusal in favour of waiting writers
        }
        return false;
    }
    *Claim(held, free) = Held{1, 0, 0};
    return true;
}

void ReadersWriterFastPath::WaitReadAnyway()
{
    if (!TryReadAnyway()) {
        WaitRead(nullptr);
    }
}

bool ReadersWriterFastPath::ReadAgain(Held& held)
{
    if (held.writes > 0) { // the writer reads freely, counted in the word
        if (held.reads == 0) {
            m_state.fetch_add(kReader, std::memory_order_relaxed);
            held.slot = 0;
        }
        ++held.reads;
        return true;
    }
    // A reader of the word reads again unless another thread writes, without touching the word; a
    // reader of a slot always does, since no writer gets in before the slots drain.
    if (held.slot == 0 && WriteHeld(m_state.load(std::memory_order_relaxed))) {
        return false;
    }
    ++held.reads;
    return true;
}

// Writers hold the lock briefly: a new reader first watches the word, writing nothing to it, for
// the chance to count itself in its slot.
std::uint32_t ReadersWriterFastPath::SpinIntoSlot()
{
    for (int spin = 0; spin < kSpins; ++spin) {
        Platform::SpinPause();
        if (const std::uint32_t slot = EnterSlot()) {
            return slot;
        }
    }
    return 0;
}

// While this thread reads through a slot no writer gets in: a raised flag is a writer's attempt
// that finds the slot and lowers the flag again at once. The move leaves the readers as many, so
// it wakes nobody.
void ReadersWriterFastPath::MoveToWord(Held& held)
{
    Word state = m_state.load(std::memory_order_relaxed);
    for (int spin = 0; WriteHeld(state) || !m_state.compare_exchange_weak(state, state + kReader); ++spin) {
        if (WriteHeld(state)) {
            spin < kFlagSpins ? Platform::SpinPause() : std::this_thread::yield();
            state = m_state.load(std::memory_order_relaxed);
        }
    }
    m_slots[held.slot - 1].count.fetch_sub(1);
    held.slot = 0;
}

bool ReadersWriterFastPath::SlotsEmpty() const
{
    for (const ReaderSlot& slot : m_slots) {
        if (slot.count.load() != 0) {
            return false;
        }
    }
    return true;
}


bool ReadersWriterFastPath::TimedWaitRead(const Elapse& timeout)
{
    if (TryRead()) {
        return true;
    }
    const Clock::time_point deadline = DeadlineAfter(timeout);
    return WaitRead(&deadline);
}

ReadersWriterFastPath::Unlocked ReadersWriterFastPath::ReadUnlockAnyway()
{
    Held* held = Find();
    if (!held || held->reads == 0) {
        return Unlocked::kNothingHeld;
    }
    if (--held->reads > 0) {
        return Unlocked::kDone;
    }
    if (held->slot != 0) {
        LeaveSlot(held->slot - 1);
        Drop(held);
        return Unlocked::kDone;
    }
    const Word before = m_state.fetch_sub(kReader);
    Drop(held);
    if (WritersWait(before)) {
        WakeSleepers(false, true);
    }
    return Unlocked::kDone;
}

bool ReadersWriterFastPath::TryWrite()
{
    Slot* free;
    Held* held = Lookup(free);
    if (held && held->writes > 0) {
        ++held->writes;
        return true;
    }
    const bool reads = held && held->reads > 0;
    if (reads && held->slot != 0) {
        MoveToWord(*held);
    }
    Word state = m_state.load(std::memory_order_relaxed);
    if (!GrantWrite(state, reads, 0)) {
        return false;
    }
    Claim(held, free)->writes = 1;
    return true;
}

void ReadersWriterFastPath::WaitWrite()
{
    if (!TryWrite()) {
        WaitWrite(nullptr);
    }
}

bool ReadersWriterFastPath::TimedWaitWrite(const Elapse& timeout)
{
    if (TryWrite()) {
        return true;
    }
    const Clock::time_point deadline = DeadlineAfter(timeout);
    return WaitWrite(&deadline);
}

ReadersWriterFastPath::Unlocked ReadersWriterFastPath::WriteUnlock()
{
    Slot* free;
    Held* held = Lookup(free);
    if (!held || held->writes == 0) {
        return WriteHeld(m_state.load(std::memory_order_relaxed)) ? Unlocked::kOtherThreadWrites
                                                                   : Unlocked::kNothingHeld;
    }
    if (--held->writes > 0) {
        return Unlocked::kDone;
    }
    const Word before = m_state.fetch_sub(kWriteHeld);
    const bool reads = held->reads > 0;
    Drop(held);
    if ((WritersWait(before) || ReadersWait(before)) && (ReadersWait(before) || !reads)) {
        WakeSleepers(ReadersWait(before), WritersWait(before));
    }
    return Unlocked::kDone;
}

void ReadersWriterFastPath::WakeSleepers(bool readers, bool writers)
{
    const bool wakeReaders = readers && m_sleepingReaders.load() > 0;
    const bool wakeWriters = writers && m_sleepingWriters.load() > 0;
    if (!wakeReaders && !wakeWriters) {
        return;
    }
    const std::lock_guard<std::mutex> guard(m_wait);
    NotifySleepers(wakeReaders, wakeWriters);
}

void ReadersWriterFastPath::NotifySleepers(bool readers, bool writers)
{
    const bool wakeReaders = readers && m_sleepingReaders.load() > 0;
    const bool wakeWriters = writers && m_sleepingWriters.load() > 0;
    if (!wakeReaders && !wakeWriters) {
        return;
    }
    ++m_epoch;
    if (wakeReaders) {
        m_readersWake.notify_all();
    }
    if (wakeWriters) {
        m_writersWake.notify_all();
    }
}

ReadersWriterWaiting ReadersWriterFastPath::Waiting() const
{
    const Word state = m_state.load();
    return ReadersWriterWaiting{static_cast<int>((state & kWaitingReaderMask) >> 41),
                                static_cast<int>((state & kWaitingWriterMask) >> 21)};
}

} // namespace Core
} // namespace Qor
