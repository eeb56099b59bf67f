// ReadersWriterWaits.cpp - the untraced readers-writer lock's waits: registered in the state word,
// a short spin on it, then sleep under the wait mutex until a change of state wakes the sleepers.
#include "Threads/ReadersWriterFastPath.h"

#include "Platform/SpinPause.h"
#include "Threads/ReadersWriterWord.h"

namespace Qor {
namespace Core {

using namespace ReadersWriterWord;

namespace {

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

bool ReadersWriterFastPath::WaitRead(const Clock::time_point* deadline)
{
    Slot* free;
    Held* held = Lookup(free);
    const bool reads = held && held->reads > 0;
    if (!reads) {
        if (const std::uint32_t slot = SpinIntoSlot()) {
            *Claim(held, free) = Held{1, 0, slot};
            return true;
        }
    }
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
    if (reads) {
        ++held->reads;
    } else {
        *Claim(held, free) = Held{1, 0, 0};
    }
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

bool ReadersWriterFastPath::WaitWrite(const Clock::time_point* deadline)
{
    Slot* free;
    Held* held = Lookup(free);
    const bool reads = held && held->reads > 0;
    if (reads && held->slot != 0) {
        MoveToWord(*held);
    }
    Word state = m_state.load();
    const Word wait = kWaitingWriter - (reads ? kReader : 0); // a reader steps out of the set
    bool granted = GrantWrite(state, reads, 0);
    while (!granted && !m_state.compare_exchange_weak(state, state + wait)) {
        granted = GrantWrite(state, reads, 0);
    }
    if (!granted && reads && WritersWait(state)) {
        WakeSleepers(false, true); // one reader fewer: a waiting upgrader may be the only one left
    }
    if (!granted && !WaitForWord(reads, deadline)) {
        return false;
    }
    Claim(held, free)->writes = 1;
    return true;
}

bool ReadersWriterFastPath::WaitForWord(bool reads, const Clock::time_point* deadline)
{
    WaitingWriter waiting(*this, reads);
    if (SpinWrite(waiting, reads) || SleepWrite(waiting, reads, deadline)) {
        waiting.Granted();
        return true;
    }
    Word state = waiting.Leave();
    if (GrantWrite(state, reads, 0)) {
        return true;
    }
    ReadersMayTry(state);
    return false;
}

bool ReadersWriterFastPath::SpinWrite(const WaitingWriter& waiting, bool reads)
{
    for (int spin = 0; spin < kSpins; ++spin) {
        Platform::SpinPause();
        Word state = m_state.load(std::memory_order_relaxed);
        // A waiter raises the flag only once the slots look empty, lest it refuse readers for nothing.
        if (SlotsEmpty() && GrantWrite(state, reads && !waiting.Out(), waiting.BackIn() - kWaitingWriter)) {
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
        if (SlotsEmpty() && GrantWrite(state, reads && !waiting.Out(), waiting.BackIn() - kWaitingWriter, true)) {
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

void ReadersWriterFastPath::ReadersMayTry(Word state)
{
    if (!WritersWait(state) && !WriteHeld(state) && ReadersWait(state)) {
        WakeSleepers(true, false);
    }
}

// The cancellation point of the waits. A cancelled thread leaves this frame by forced unwinding,
// which skips the epilogue that would clear AddressSanitizer's marks around its locals; without
// instrumentation the frame has none, so the unwinding through the callers' frames sees clean memory.
__attribute__((no_sanitize("address"))) bool ReadersWriterFastPath::Sleep(std::unique_lock<std::mutex>& lock,
                                                                       std::condition_variable& wake,
                                                                       std::uint64_t& epoch,
                                                                       const Clock::time_point* deadline)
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

} // namespace Core
} // namespace Qor
