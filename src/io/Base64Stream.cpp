// Base64Stream.cpp - the Base64 encoder filter.
//
// A block write gives exactly the characters of byte-by-byte writes, in the same order; only the
// calls differ: many groups, with their newlines, reach the target in one write.
#include "Infrastructure/QorCore/Base64Stream.h"

#include "io/Base64Alphabet.h"
#include "Infrastructure/QorCore/Assert.h"
#include "Infrastructure/QorCore/Cancellation.h"
#include "Infrastructure/QorCore/IOErrors.h"
#include "Platform/CancellationDisabled.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace Qor {
namespace Core {

using Base64::kALPHABET;
using Base64::kPAD;

namespace {

// Output characters gathered before one write to the target.
constexpr std::size_t kENCODE_CHUNK = 4096;
// A newline text longer than this takes the byte-by-byte path.
constexpr std::size_t kMAX_CHUNKED_NEWLINE = 256;

void EncodeGroup(const unsigned char* b, int n, char* out)
{
    out[0] = kALPHABET[b[0] >> 2];
    out[1] = kALPHABET[((b[0] & 3) << 4) | (b[1] >> 4)];
    out[2] = n >= 2 ? kALPHABET[(b[2] >> 6) | ((b[1] & 15) << 2)] : '=';
    out[3] = n == 3 ? kALPHABET[b[2] & 63] : '=';
}

// The two characters of every 12 bits.
const std::array<char, 2 * 4096>& PairTable()
{
    static const std::array<char, 2 * 4096> table = [] {
        std::array<char, 2 * 4096> pairs{};
        for (int bits = 0; bits < 4096; ++bits) {
            pairs[2 * bits] = kALPHABET[bits >> 6];
            pairs[2 * bits + 1] = kALPHABET[bits & 63];
        }
        return pairs;
    }();
    return table;
}

// Encodes `groups` whole groups of three bytes.
void EncodeGroups(const unsigned char* bytes, uint64 groups, char* out)
{
    const char* pairs = PairTable().data();
    for (uint64 g = 0; g < groups; ++g, bytes += 3, out += 4) {
        const unsigned int bits = bytes[0] << 16 | bytes[1] << 8 | bytes[2];
        std::memcpy(out, pairs + 2 * (bits >> 12), 2);
        std::memcpy(out + 2, pairs + 2 * (bits & 0xFFF), 2);
    }
}

// Decodes the four places of a group (64 for "=") into `out`; returns the bytes produced.
} // namespace

Base64EncoderStream::Base64EncoderStream(BinaryOutputStream& target, bool insertNewlines, int lineLength,
                                         const std::string& newline)
    : BinaryOutputStreamFilter(target), m_pending{0, 0, 0}, m_insertNewlines(insertNewlines), m_newline(newline),
      m_numPending(0), m_lineLength(lineLength), m_lineCount(0)
{
}

Base64EncoderStream::~Base64EncoderStream()
{
    Platform::CancellationDisabled noCancel;
    if (m_numPending == 0) {
        return;
    }
    try {
        ZeroUnusedPending();
        EncodeDataBlock();
    } catch (const IOError& error) {
        IOErrorDuringFlush(error.GetData(AlertInfo::sMESSAGE)).RaiseWarning(QOR_CODE_CONTEXT(), "Qor.Core.Base64EncoderStream");
    } catch (...) {
        Platform::RethrowIfCancellation();
    }
}

void Base64EncoderStream::InsertNewlines(bool insertNewlines, int lineLength, const std::string& newline)
{
    m_insertNewlines = insertNewlines;
    m_lineLength = lineLength;
    m_newline = newline;
}

bool Base64EncoderStream::CountGroup()
{
    if (!m_insertNewlines) {
        return false;
    }
    m_lineCount += 4;
    if (m_lineCount < m_lineLength) {
        return false;
    }
    m_lineCount = 0;
    return true;
}

void Base64EncoderStream::ZeroUnusedPending()
{
    for (int i = m_numPending; i < 3; ++i) {
        m_pending[i] = 0;
    }
}

void Base64EncoderStream::EncodeDataBlock()
{
    char group[4];
    EncodeGroup(m_pending, m_numPending, group);
    m_numPending = 0;
    GetTarget().Write(group, 4);
    if (CountGroup()) {
        GetTarget().Write(m_newline.data(), m_newline.size());
    }
}

void Base64EncoderStream::Write(unsigned char byte)
{
    m_pending[m_numPending++] = byte;
    if (m_numPending == 3) {
        EncodeDataBlock();
    }
}

void Base64EncoderStream::Write(const void* buffer, uint64 count)
{
    const auto* bytes = static_cast<const unsigned char*>(buffer);
    uint64 i = 0;
    while (m_numPending != 0 && i < count) {
        Write(bytes[i++]);
    }
    if (m_newline.size() > kMAX_CHUNKED_NEWLINE) {
        BinaryOutputStream::Write(bytes + i, count - i);
        return;
    }
    char out[kENCODE_CHUNK];
    std::size_t used = 0;
    while (count - i >= 3) {
        // A run of groups up to the next newline, as many as the chunk has room for.
        uint64 groups = (count - i) / 3;
        if (m_insertNewlines) {
            groups = std::min<uint64>(groups, std::max(1, (m_lineLength - m_lineCount + 3) / 4));
        }
        groups = std::min<uint64>(groups, (kENCODE_CHUNK - used - m_newline.size()) / 4);
        if (groups == 0) {
            GetTarget().Write(out, used);
            used = 0;
            continue;
        }
        EncodeGroups(bytes + i, groups, out + used);
        i += 3 * groups;
        used += 4 * groups;
        if (m_insertNewlines) {
            m_lineCount += static_cast<int>(4 * groups);
            if (m_lineCount >= m_lineLength) {
                std::memcpy(out + used, m_newline.data(), m_newline.size());
                used += m_newline.size();
                m_lineCount = 0;
            }
        }
    }
    if (used != 0) {
        GetTarget().Write(out, used);
    }
    for (; i < count; ++i) {
        m_pending[m_numPending++] = bytes[i];
    }
}

void Base64EncoderStream::Flush()
{
    if (m_numPending != 0) {
        ZeroUnusedPending();
        EncodeDataBlock();
    }
    GetTarget().Flush();
}

} // namespace Core
} // namespace Qor
