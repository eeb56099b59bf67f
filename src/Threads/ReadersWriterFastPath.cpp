// ReadersWriterFastPath.cpp - grants by compare-and-swap on one word; sleeping under a mutex.
#include "Threads/ReadersWriterFastPath.h"

#include "Platform/SpinPause.h"
#include "Platform/ThreadId.h"

#include <limits>

namespace Qor {
namespace Core {

namespace {

typedef std::uint64_t Word;

// Threads in the reader set (bits 0-19), the write-held flag (bit 20), waiting writers (21-40) and
// waiting readers (41-60).
constexpr Word kReader = Word(1);
constexpr Word kReaderMask = Word(0xFFFFF);
constexpr Word kWriteHeld = Word(1) << 20;
constexpr Word kWaitingWriter = Word(1) << 21;
constexpr Word kWaitingWriterMask = Word(0xFFFFF) << 21;
constexpr Word kWaitingReader = Word(1) << 41;
constexpr Word kWaitingReaderMask = Word(0xFFFFF) << 41;

constexpr int kSlots = 8;

// Turns a waiter re-tests the word before it sleeps.
constexpr int kSpins = 200;

std::atomic<std::uint64_t> g_nextSerial{1};

bool Holds(const ReadersWriterFastPath::Held& held) { return held.reads != 0 || held.writes != 0; }

// A count of the threads that sleep (or are about to) under the wait mutex.
class Sleeping {
public:
    explicit Sleeping(std::atomic<int>& count) : m_count(count) { m_count.fetch_add(1); }
    Sleeping(const Sleeping&) = delete;
    Sleeping& operator=(const Sleeping&) = delete;
    ~Sleeping() { m_count.fetch_sub(1); }

private:
    std::atomic<int>& m_count;
};

std::uint32_t Readers(Word state) { return static_cast<std::uint32_t>(state & kReaderMask); }

bool WriteHeld(Word state) { return (state & kWriteHeld) != 0; }

bool WritersWait(Word state) { return (state & kWaitingWriterMask) != 0; }

bool ReadersWait(Word state) { return (state & kWaitingReaderMask) != 0; }

// The read test for a thread that already reads (`reads`) or writes (`writes`), or neither.
bool ReadGrantable(Word state, bool reads, bool writes)
{
    if (writes) {
        return true;
    }
    if (WriteHeld(state)) {
        return false;
    }
    return reads || !WritersWait(state);
}

// The write test for a thread that does not write yet; `inSet` when it counts in the reader set.
bool WriteGrantable(Word state, bool inSet) { return !WriteHeld(state) && Readers(state) == (inSet ? 1u : 0u); }

std::chrono::steady_clock::time_point DeadlineAfter(const Elapse& timeout)
{
    typedef std::chrono::steady_clock Clock;
    const Clock::time_point now = Clock::now();
    const std::int64_t ticks = timeout.GetRawTimerTicks();
    const std::int64_t room = (std::numeric_limits<Clock::rep>::max() - now.time_since_epoch().count()) / 100;
    return now + std::chrono::nanoseconds((ticks < room ? ticks : room) * 100);
}


} // namespace

// One thread's counts for one lock, found by the lock's serial; a slot whose counts are both 0 is
// free for any lock.
struct ReadersWriterFastPath::Slot {
    std::uint64_t serial;
    Held held;
};

namespace {

// A thread's counts for up to kSlots locks at once. Trivially destructible, in the static TLS
// block (small enough for a library loaded by dlopen).
struct Table {
    ReadersWriterFastPath::Slot slots[kSlots];
    std::uint32_t overflowed; // locks whose counts for this thread live in their overflow map
};

__attribute__((tls_model("initial-exec"))) thread_local Table t_table;

bool InTable(const ReadersWriterFastPath::Held* held)
{
    return held >= &t_table.slots[0].held && held <= &t_table.slots[kSlots - 1].held;
}

} // namespace

// A reader counted among the waiters until it is done waiting, also when its thread is cancelled
// in the wait.
class ReadersWriterFastPath::WaitingReader {
public:
    explicit WaitingReader(std::atomic<Word>& state) : m_state(state) {}
    WaitingReader(const WaitingReader&) = delete;
    WaitingReader& operator=(const WaitingReader&) = delete;
    ~WaitingReader()
    {
        if (m_counted) {
            Leave();
        }
    }

    Word Leave()
    {
        m_counted = false;
        return m_state.fetch_sub(kWaitingReader) - kWaitingReader;
    }
    void Granted() { m_counted = false; }

private:
    std::atomic<Word>& m_state;
    bool m_counted = true;
};

// A writer counted among the waiters, possibly stepped out of the reader set, until it is done
// waiting. A cancelled writer that was the last to wait lets the readers refused for it try again.
class ReadersWriterFastPath::WaitingWriter {
public:
    WaitingWriter(ReadersWriterFastPath& lock, bool out) : m_lock(lock), m_out(out) {}
    WaitingWriter(const WaitingWriter&) = delete;
    WaitingWriter& operator=(const WaitingWriter&) = delete;
    ~WaitingWriter()
    {
        if (m_counted) {
            m_lock.ReadersMayTry(Leave());
        }
    }

    // The word's change when this writer steps back into the reader set.
    Word BackIn() const { return m_out ? kReader : 0; }
    bool Out() const { return m_out; }
    void StepBackIn()
    {
        m_lock.m_state.fetch_add(kReader);
        m_out = false;
    }
    void Granted() { m_counted = false; }

    // Stops waiting and steps back in; returns the word after.
    Word Leave()
    {
        m_counted = false;
        const Word change = BackIn() - kWaitingWriter;
        m_out = false;
        return m_lock.m_state.fetch_add(change) + change;
    }

private:
    ReadersWriterFastPath& m_lock;
    bool m_out;
    bool m_counted = true;
};

ReadersWriterFastPath::ReadersWriterFastPath()
    : m_state(0), m_serial(g_nextSerial.fetch_add(1, std::memory_order_relaxed)), m_epoch(0), m_sleepingReaders(0),
      m_sleepingWriters(0)
{
}

inline ReadersWriterFastPath::Held* ReadersWriterFastPath::Lookup(Slot*& free)
{
    free = nullptr;
    for (Slot& slot : t_table.slots) {
        if (slot.serial == m_serial) {
            return &slot.held;
        }
        if (!free && !Holds(slot.held)) {
            free = &slot;
        }
    }
    return t_table.overflowed == 0 ? nullptr : LookupOverflow();
}

ReadersWriterFastPath::Held* ReadersWriterFastPath::LookupOverflow()
{
    const std::lock_guard<std::mutex> guard(m_overflowLock);
    const auto it = m_overflow.find(Platform::CurrentThreadId());
    return it == m_overflow.end() ? nullptr : &it->second;
}

inline ReadersWriterFastPath::Held* ReadersWriterFastPath::Claim(Held* held, Slot* free)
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
    ++t_table.overflowed;
    return &entry;
}

inline void ReadersWriterFastPath::Drop(Held* held)
{
    if (!Holds(*held) && !InTable(held)) {
        DropOverflow();
    }
}

void ReadersWriterFastPath::DropOverflow()
{
    const std::lock_guard<std::mutex> guard(m_overflowLock);
    m_overflow.erase(Platform::CurrentThreadId());
    --t_table.overflowed;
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

bool ReadersWriterFastPath::GrantWrite(Word& state, bool inSet, Word change)
{
    while (WriteGrantable(state, inSet)) {
        if (m_state.compare_exchange_weak(state, state + kWriteHeld + change)) {
            return true;
        }
    }
    return false;
}

bool ReadersWriterFastPath::TryRead()
{
    Slot* free;
    Held* held = Lookup(free);
    const bool reads = held && held->reads > 0;
    if (held && held->writes > 0) { // the writer reads freely
        if (!reads) {
            m_state.fetch_add(kReader, std::memory_order_relaxed);
        }
        ++held->reads;
        return true;
    }
    Word state = m_state.load(std::memory_order_relaxed);
    if (reads) { // a reader reads again unless another thread writes, without touching the word
        if (WriteHeld(state)) {
            return false;
        }
        ++held->reads;
        return true;
    }
    if (!GrantRead(state, false, 0)) {
        if (!WriteHeld(state)) {
            WakeSleepers(false, true); // a fresh refusal in favour of waiting writers
        }
        return false;
    }
    Claim(held, free)->reads = 1;
    return true;
}

void ReadersWriterFastPath::WaitRead()
{
    if (!TryRead()) {
        WaitRead(nullptr);
    }
}

bool ReadersWriterFastPath::TimedWaitRead(const Elapse& timeout)
{
    if (TryRead()) {
        return true;
    }
    const Clock::time_point deadline = DeadlineAfter(timeout);
    return WaitRead(&deadline);
}

bool ReadersWriterFastPath::WaitRead(const Clock::time_point* deadline)
{
    Slot* free;
    Held* held = Lookup(free);
    const bool reads = held && held->reads > 0;
    Word state = m_state.load();
    bool granted = GrantRead(state, reads, 0);
    while (!granted && !m_state.compare_exchange_weak(state, state + kWaitingReader)) {
        granted = GrantRead(state, reads, 0);
    }
    if (!granted) {
        WaitingReader waiting(m_state);
        granted = SpinRead(reads) || SleepRead(reads, deadline);
        if (granted) {
            waiting.Granted();
        } else if (state = waiting.Leave(), !GrantRead(state, reads, 0)) {
            return false; // the last test after the time-out refused too
        }
    }
    reads ? ++held->reads : Claim(held, free)->reads = 1;
    return true;
}

bool ReadersWriterFastPath::SpinRead(bool reads)
{
    for (int spin = 0; spin < kSpins; ++spin) {
        Platform::SpinPause();
        Word state = m_state.load(std::memory_order_relaxed);
        if (GrantRead(state, reads, kWaitingReader)) {
            return true;
        }
    }
    return false;
}

bool ReadersWriterFastPath::SleepRead(bool reads, const Clock::time_point* deadline)
{
    std::unique_lock<std::mutex> lock(m_wait);
    const Sleeping sleeping(m_sleepingReaders);
    std::uint64_t epoch = m_epoch;
    for (;;) {
        Word state = m_state.load();
        if (GrantRead(state, reads, kWaitingReader)) {
            return true;
        }
        if (!Sleep(lock, m_readersWake, epoch, deadline)) {
            return false;
        }
    }
}

ReadersWriterFastPath::Unlocked ReadersWriterFastPath::ReadUnlock()
{
    Slot* free;
    Held* held = Lookup(free);
    if (!held || held->reads == 0) {
        return Unlocked::kNothingHeld;
    }
    if (--held->reads > 0) {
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
    Word state = m_state.load(std::memory_order_relaxed);
    if (!GrantWrite(state, held && held->reads > 0, 0)) {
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

bool ReadersWriterFastPath::WaitWrite(const Clock::time_point* deadline)
{
    Slot* free;
    Held* held = Lookup(free);
    const bool reads = held && held->reads > 0;
    Word state = m_state.load();
    const Word wait = kWaitingWriter - (reads ? kReader : 0); // a reader steps out of the set
    bool granted = GrantWrite(state, reads, 0);
    while (!granted && !m_state.compare_exchange_weak(state, state + wait)) {
        granted = GrantWrite(state, reads, 0);
    }
    if (!granted) {
        WaitingWriter waiting(*this, reads);
        granted = SpinWrite(waiting, reads) || SleepWrite(waiting, reads, deadline);
        if (granted) {
            waiting.Granted();
        } else if (state = waiting.Leave(), !GrantWrite(state, reads, 0)) {
            ReadersMayTry(state);
            return false;
        }
    }
    Claim(held, free)->writes = 1;
    return true;
}

bool ReadersWriterFastPath::SpinWrite(const WaitingWriter& waiting, bool reads)
{
    for (int spin = 0; spin < kSpins; ++spin) {
        Platform::SpinPause();
        Word state = m_state.load(std::memory_order_relaxed);
        if (GrantWrite(state, reads && !waiting.Out(), waiting.BackIn() - kWaitingWriter)) {
            return true;
        }
    }
    return false;
}

bool ReadersWriterFastPath::SleepWrite(WaitingWriter& waiting, bool reads, const Clock::time_point* deadline)
{
    std::unique_lock<std::mutex> lock(m_wait);
    const Sleeping sleeping(m_sleepingWriters);
    std::uint64_t epoch = m_epoch;
    for (bool woken = false;; woken = true) {
        Word state = m_state.load();
        if (GrantWrite(state, reads && !waiting.Out(), waiting.BackIn() - kWaitingWriter)) {
            return true;
        }
        if (woken && deadline && waiting.Out()) {
            waiting.StepBackIn(); // a timed writer is out of the set for its first wait only
        }
        if (!Sleep(lock, m_writersWake, epoch, deadline)) {
            return false;
        }
    }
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

void ReadersWriterFastPath::ReadersMayTry(Word state)
{
    if (!WritersWait(state) && !WriteHeld(state) && ReadersWait(state)) {
        WakeSleepers(true, false);
    }
}

bool ReadersWriterFastPath::Sleep(std::unique_lock<std::mutex>& lock, std::condition_variable& wake,
                                  std::uint64_t& epoch, const Clock::time_point* deadline)
{
    while (m_epoch == epoch) {
        if (!deadline) {
            wake.wait(lock);
        } else if (wake.wait_until(lock, *deadline) == std::cv_status::timeout && m_epoch == epoch) {
            return false;
        }
    }
    epoch = m_epoch;
    return true;
}

void ReadersWriterFastPath::WakeSleepers(bool readers, bool writers)
{
    const bool wakeReaders = readers && m_sleepingReaders.load() > 0;
    const bool wakeWriters = writers && m_sleepingWriters.load() > 0;
    if (!wakeReaders && !wakeWriters) {
        return;
    }
    const std::lock_guard<std::mutex> guard(m_wait);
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
