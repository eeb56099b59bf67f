// Base64DecoderStream.cpp - the Base64 decoder filter.
//
// A block read gives exactly the bytes of byte-by-byte reads and reads the same source characters:
// it asks its source for as many characters as the digit places it still needs, and keeps the
// places read beyond a group without digits for the next read. A source that has no character yet
// (-2) leaves the places of the group being filled kept the same way, so that the group goes on at
// the next read instead of ending short and putting every later group out of step.
#include "Infrastructure/QorCore/Base64Stream.h"

#include "io/Base64Alphabet.h"
#include "Infrastructure/QorCore/Assert.h"
#include "Infrastructure/QorCore/IOErrors.h"

#include <boost/endian/conversion.hpp>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

namespace Qor {
namespace Core {

using Base64::kALPHABET;
using Base64::kPAD;

namespace {

constexpr unsigned char kINVALID = 255;
// A non-blocking source's answer when it has no byte yet.
constexpr int kNOTHING_YET = -2;
// Groups decoded from one round of block reads: the source is read in blocks of up to 16 KiB.
constexpr int64 kDECODE_GROUPS = 4096;

const std::array<unsigned char, 256>& ReverseTable()
{
    static const std::array<unsigned char, 256> table = [] {
        std::array<unsigned char, 256> values;
        values.fill(kINVALID);
        for (unsigned char i = 0; i <= kPAD; ++i) {
            values[static_cast<unsigned char>(kALPHABET[i])] = i;
        }
        return values;
    }();
    return table;
}

// A character's digit value shifted to its place in a group's 24 bits, one table per place; any
// character that is no digit (the pad, white space, anything else) sets kNOT_DIGIT instead, so
// that a group of four characters costs three ORs and one test.
constexpr std::uint32_t kNOT_DIGIT = 0x80000000u;

struct ShiftedTables {
    std::uint32_t place[4][256];
};

const ShiftedTables& Shifted()
{
    static const ShiftedTables tables = [] {
        ShiftedTables shifted;
        const auto& reverse = ReverseTable();
        for (int c = 0; c < 256; ++c) {
            const std::uint32_t value = reverse[c];
            for (int i = 0; i < 4; ++i) {
                shifted.place[i][c] = value < kPAD ? value << (18 - 6 * i) : kNOT_DIGIT;
            }
        }
        return shifted;
    }();
    return tables;
}

std::uint32_t GroupBits(const ShiftedTables& tables, const unsigned char* raw)
{
    return tables.place[0][raw[0]] | tables.place[1][raw[1]] | tables.place[2][raw[2]] | tables.place[3][raw[3]];
}

// The three bytes of a group's bits, most significant first.
void PutGroup(std::uint32_t bits, unsigned char* out)
{
    out[0] = static_cast<unsigned char>(bits >> 16);
    out[1] = static_cast<unsigned char>(bits >> 8);
    out[2] = static_cast<unsigned char>(bits);
}

// Groups decoded at once while a run of groups holds only digits.
constexpr int kRUN = 4;

// Decodes kRUN groups of four digits each from `raw` into 3 * kRUN bytes at `out`; false, with
// nothing written, when one of their characters is no digit.
bool DecodeRun(const ShiftedTables& tables, const unsigned char* raw, unsigned char* out)
{
    std::uint32_t bits[kRUN];
    std::uint32_t any = 0;
    for (int g = 0; g < kRUN; ++g) {
        bits[g] = GroupBits(tables, raw + 4 * g);
        any |= bits[g];
    }
    if ((any & kNOT_DIGIT) != 0) {
        return false;
    }
    // Each group but the last is stored as four bytes, its fourth overwritten by the next group.
    for (int g = 0; g + 1 < kRUN; ++g) {
        const std::uint32_t word = boost::endian::native_to_big(bits[g] << 8);
        std::memcpy(out + 3 * g, &word, sizeof word);
    }
    PutGroup(bits[kRUN - 1], out + 3 * (kRUN - 1));
    return true;
}

int DecodeGroup(const unsigned char* places, unsigned char* out)
{
    int real = 0;
    unsigned char d[4];
    for (int i = 0; i < 4; ++i) {
        real += places[i] < kPAD ? 1 : 0;
        d[i] = places[i] < kPAD ? places[i] : 0;
    }
    static const int kBYTES[] = {0, 1, 1, 2, 3};
    if (real >= 1) {
        out[0] = static_cast<unsigned char>((d[0] << 2) | (d[1] >> 4));
    }
    if (real >= 3) {
        out[1] = static_cast<unsigned char>((d[1] << 4) | (d[2] >> 2));
    }
    if (real == 4) {
        out[2] = static_cast<unsigned char>((d[2] << 6) | d[3]);
    }
    return kBYTES[real];
}

void WarnReadError(int64 count, int64 produced)
{
    try {
        throw;
    } catch (const IOError& error) {
        IOErrorDuringRead(static_cast<uint64>(count), static_cast<uint64>(produced), error.GetData(AlertInfo::sMESSAGE))
            .RaiseWarning(QOR_CODE_CONTEXT(), "Qor.Core.BinaryInputStream");
    }
}

} // namespace

Base64DecoderStream::Base64DecoderStream(BinaryInputStream& source)
    : BinaryInputStreamFilter(source), m_decoded{0, 0, 0}, m_iNumDecodedBytes(0), m_iDecodeIndex(0), m_nextPlace(0)
{
}

int Base64DecoderStream::NextPlace()
{
    if (m_nextPlace < m_places.size()) {
        return static_cast<unsigned char>(m_places[m_nextPlace++]);
    }
    const auto& table = ReverseTable();
    for (;;) {
        const int byte = GetSource().Read();
        if (byte < 0) {
            return byte;
        }
        if (table[static_cast<unsigned char>(byte)] != kINVALID) {
            return table[static_cast<unsigned char>(byte)];
        }
    }
}

int Base64DecoderStream::DecodeNextBlock()
{
    m_iDecodeIndex = 0;
    QOR_ASSERT(0 == m_iNumDecodedBytes);
    // After the end of the source the remaining places are 0 and count as no digit, like "=".
    unsigned char places[4] = {kPAD, kPAD, kPAD, kPAD};
    for (int i = 0; i < 4; ++i) {
        const int place = NextPlace();
        if (place == kNOTHING_YET) {
            KeepPlaces(places, i);
            return kNOTHING_YET;
        }
        if (place < 0) {
            break;
        }
        places[i] = static_cast<unsigned char>(place);
    }
    m_iNumDecodedBytes = DecodeGroup(places, m_decoded);
    QOR_ASSERT(0 <= m_iNumDecodedBytes && 4 > m_iNumDecodedBytes);
    return m_iNumDecodedBytes;
}

void Base64DecoderStream::KeepPlaces(const unsigned char* places, int count)
{
    m_places.assign(places, places + count);
    m_nextPlace = 0;
}

int Base64DecoderStream::Read()
{
    if (m_iNumDecodedBytes == 0) {
        const int decoded = DecodeNextBlock();
        if (decoded <= 0) {
            return decoded == 0 ? -1 : decoded;
        }
    }
    QOR_ASSERT(0 < m_iNumDecodedBytes && 4 > m_iNumDecodedBytes);
    QOR_ASSERT(0 <= m_iDecodeIndex && m_iDecodeIndex < 4);
    --m_iNumDecodedBytes;
    return m_decoded[m_iDecodeIndex++];
}

int64 Base64DecoderStream::DecodeGroups(unsigned char* out, int64 groups, EStop& stop, std::exception_ptr& failure)
{
    const auto& table = ReverseTable();
    int64 produced = 0;
    int64 done = 0;
    unsigned char group[4];
    int have = 0;
    // Takes one digit place; false when it completed a group without digits.
    auto take = [&](unsigned char place) {
        group[have++] = place;
        if (have < 4) {
            return true;
        }
        have = 0;
        ++done;
        const int bytes = DecodeGroup(group, out + produced);
        produced += bytes;
        return bytes != 0;
    };
    while (done < groups && m_nextPlace < m_places.size()) {
        if (!take(static_cast<unsigned char>(m_places[m_nextPlace++]))) {
            stop = EStop::eNO_DIGITS;
            return produced;
        }
    }
    const ShiftedTables& shifted = Shifted();
    unsigned char raw[4 * kDECODE_GROUPS];
    while (done < groups) {
        // Every character is at most one place, so this never reads past the last group's.
        int64 result = 0;
        try {
            result = GetSource().Read(raw, 4 * (groups - done) - have);
        } catch (const IOError&) {
            failure = std::current_exception();
            return produced;
        }
        if (result == kNOTHING_YET) {
            KeepPlaces(group, have);
            stop = EStop::eNOTHING_YET;
            return produced;
        }
        if (result <= 0) {
            unsigned char last[4] = {kPAD, kPAD, kPAD, kPAD};
            std::memcpy(last, group, static_cast<std::size_t>(have));
            const int bytes = DecodeGroup(last, out + produced);
            stop = bytes == 0 ? EStop::eNO_DIGITS : EStop::eNONE;
            return produced + bytes;
        }
        for (int64 i = 0; i < result;) {
            if (have == 0) {
                // Runs of plain groups; a character read is at most one place, so a run read
                // belongs to groups still wanted.
                while (i + 4 * kRUN <= result && DecodeRun(shifted, raw + i, out + produced)) {
                    produced += 3 * kRUN;
                    done += kRUN;
                    i += 4 * kRUN;
                }
                if (i + 4 <= result) {
                    const std::uint32_t bits = GroupBits(shifted, raw + i);
                    if ((bits & kNOT_DIGIT) == 0) {
                        PutGroup(bits, out + produced);
                        produced += 3;
                        ++done;
                        i += 4;
                        continue;
                    }
                }
                if (i >= result) {
                    break;
                }
            }
            const unsigned char place = table[raw[i++]];
            if (place != kINVALID && !take(place)) {
                // Byte by byte, the characters after this group are read by later calls.
                stop = EStop::eNO_DIGITS;
                m_places.clear();
                m_nextPlace = 0;
                for (; i < result; ++i) {
                    if (table[raw[i]] != kINVALID) {
                        m_places.push_back(static_cast<char>(table[raw[i]]));
                    }
                }
                return produced;
            }
        }
    }
    return produced;
}

int64 Base64DecoderStream::Read(void* buffer, int64 count)
{
    if (count < 1) {
        return 0;
    }
    auto* out = static_cast<unsigned char*>(buffer);
    int64 produced = 0;
    for (; produced < count && m_iNumDecodedBytes > 0; ++produced) {
        out[produced] = m_decoded[m_iDecodeIndex++];
        --m_iNumDecodedBytes;
    }
    while (produced < count) {
        const int64 groups = std::min((count - produced) / 3, kDECODE_GROUPS);
        if (groups == 0) {
            // The last one or two bytes: a whole group, the rest of it kept for the next read.
            int byte = -1;
            try {
                byte = Read();
            } catch (const IOError&) {
                if (produced == 0) {
                    throw;
                }
                WarnReadError(count, produced);
                return produced;
            }
            if (byte < 0) {
                return produced == 0 ? byte : produced;
            }
            out[produced++] = static_cast<unsigned char>(byte);
            continue;
        }
        EStop stop = EStop::eNONE;
        std::exception_ptr failure;
        produced += DecodeGroups(out + produced, groups, stop, failure);
        if (failure) {
            if (produced == 0) {
                std::rethrow_exception(failure);
            }
            try {
                std::rethrow_exception(failure);
            } catch (const IOError&) {
                WarnReadError(count, produced);
            }
            return produced;
        }
        if (stop != EStop::eNONE) {
            return produced != 0 ? produced : stop == EStop::eNO_DIGITS ? -1 : kNOTHING_YET;
        }
    }
    return produced;
}

bool Base64DecoderStream::Skip(uint64 count) { return BinaryInputStream::Skip(count); }

uint64 Base64DecoderStream::AvailableBytes()
{
    const uint64 waiting = m_places.size() - m_nextPlace;
    return (GetSource().AvailableBytes() + waiting) * 3 / 4 + static_cast<uint64>(m_iNumDecodedBytes);
}

void Base64DecoderStream::DoBufferedInputInvalidation()
{
    m_iNumDecodedBytes = 0;
    m_iDecodeIndex = 0;
    m_places.clear();
    m_nextPlace = 0;
}

} // namespace Core
} // namespace Qor
