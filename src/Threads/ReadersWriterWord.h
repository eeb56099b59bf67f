// ReadersWriterWord.h - the state word of the untraced readers-writer lock and its tests.
#pragma once

#include <cstdint>

namespace Qor {
namespace Core {
namespace ReadersWriterWord {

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

inline std::uint32_t Readers(Word state) { return static_cast<std::uint32_t>(state & kReaderMask); }

inline bool WriteHeld(Word state) { return (state & kWriteHeld) != 0; }

inline bool WritersWait(Word state) { return (state & kWaitingWriterMask) != 0; }

inline bool ReadersWait(Word state) { return (state & kWaitingReaderMask) != 0; }

// The read test for a thread that already reads (`reads`) or writes (`writes`), or neither.
inline bool ReadGrantable(Word state, bool reads, bool writes)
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
inline bool WriteGrantable(Word state, bool inSet) { return !WriteHeld(state) && Readers(state) == (inSet ? 1u : 0u); }

} // namespace ReadersWriterWord
} // namespace Core
} // namespace Qor
