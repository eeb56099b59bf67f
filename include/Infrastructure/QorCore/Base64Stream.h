// Base64Stream.h - Base64 (RFC 4648 alphabet and padding) encoding and decoding filters.
#pragma once

#include "Infrastructure/QorCore/BinaryStreamFilter.h"

#include <string>

namespace Qor {
namespace Core {

// Writes the Base64 text of the bytes written to it into its target, a group of 4 characters for
// every 3 bytes. Flush encodes a pending partial group with padding (later bytes start a new group)
// and flushes the target; the chain flush leaves a partial group pending. With newlines on, the
// newline text follows each group after which the line holds at least `lineLength` characters
// (a length that is no multiple of 4 gives longer lines; below 4, a newline after every group).
// The destructor encodes a pending group into the target without flushing it; a failure there
// becomes the warning IOErrorDuringFlush. Not thread-safe; keeps no lock.
class QORCORE_API Base64EncoderStream : public BinaryOutputStreamFilter {
public:
    Base64EncoderStream(BinaryOutputStream& target, bool insertNewlines = false, int lineLength = 76,
                        const std::string& newline = "\r\n");
    ~Base64EncoderStream() override;

    // Changes the line settings; the characters already on the current line still count.
    void InsertNewlines(bool insertNewlines, int lineLength, const std::string& newline);

    // The same text as byte by byte; whole groups reach the target in blocks of many groups.
    void Write(const void* buffer, uint64 count) override;
    void Write(unsigned char byte) override;
    void Flush() override;

private:
    // Encodes the pending bytes (1 to 3) as one group into the target, then the newline if due.
    void EncodeDataBlock();
    void ZeroUnusedPending();
    // Counts a group of 4 characters on the line; true when the newline follows it.
    bool CountGroup();

    unsigned char m_pending[3];
    bool m_insertNewlines;
    std::string m_newline;
    int m_numPending;
    int m_lineLength;
    int m_lineCount;
};

// Reads Base64 text from its source and gives the decoded bytes. Every byte outside the 64 digits
// and "=" is skipped; "=" takes a digit's place with the value 0. A group of k real digits gives 0,
// 1, 1, 2 or 3 bytes for k = 0 to 4; a group without any digit ("====", or a source that ended
// first) is the end (-1). A padded group in the middle of the text is fine. A source that has no
// byte yet (-2, a non-blocking one) ends the read with the bytes of the groups completed, or -2 when
// there are none; the digits of the group being filled are kept and the group goes on at the next
// read. It never raises for bad input; errors of the source pass through. Not thread-safe; keeps
// no lock.
class QORCORE_API Base64DecoderStream : public BinaryInputStreamFilter {
public:
    explicit Base64DecoderStream(BinaryInputStream& source);

    // The same bytes from the same source characters as byte by byte, decoding many groups from
    // block reads of the source; never reads a source character that byte-by-byte decoding would
    // not have read.
    int64 Read(void* buffer, int64 count) override;
    int Read() override;
    bool Skip(uint64 count) override;
    // An estimate: the source's available bytes times 3 / 4, plus the decoded bytes waiting.
    uint64 AvailableBytes() override;

protected:
    void DoBufferedInputInvalidation() override;

private:
    // Why a round of block decoding stopped before its last group.
    enum class EStop { eNONE, eNO_DIGITS, eNOTHING_YET };

    // Decodes the next group into the decoded block; returns its byte count, or -2 (the places
    // collected kept) when the source has no byte yet.
    int DecodeNextBlock();
    // The value of the next digit place (0 to 63, 64 for "="), or the source's -1 or -2.
    int NextPlace();
    // The places of a group cut short by a source without a byte yet, to be used before the source.
    void KeepPlaces(const unsigned char* places, int count);
    // Decodes up to `groups` groups into `out` from block reads of the source and returns the bytes
    // produced; `stop` tells that a group had no digit or that the source had no byte yet. An
    // IOError of the source is put in `failure` after the whole groups read before it were decoded.
    int64 DecodeGroups(unsigned char* out, int64 groups, EStop& stop, std::exception_ptr& failure);

    unsigned char m_decoded[3];
    int m_iNumDecodedBytes;
    int m_iDecodeIndex;
    // Digit places read from the source beyond a group without digits, or those of a group the
    // source cut short, used before the source.
    std::string m_places;
    std::size_t m_nextPlace;
};

} // namespace Core
} // namespace Qor
