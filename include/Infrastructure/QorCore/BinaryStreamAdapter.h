// BinaryStreamAdapter.h - standard streams and iterator ranges seen as binary streams.
#pragma once

#include "Infrastructure/QorCore/BinaryStream.h"

#include <algorithm>
#include <ios>
#include <iterator>
#include <limits>
#include <type_traits>

namespace Qor {
namespace Core {

// Reads a standard input stream of single-byte characters, which it does not own and which must
// outlive it. It raises nothing: failures show in the stream's state and in the results. The second
// template argument is 1 in every instance.
template <class S, int N = 1> class BinaryInputAdapterImpl : public BinaryInputStream {
    static_assert(sizeof(typename S::char_type) == 1, "a binary stream reads single bytes");

public:
    explicit BinaryInputAdapterImpl(S& stream) : m_in(stream) {}

    // The next character as 0 to 255, -1 at the end.
    int Read() override
    {
        typedef typename S::traits_type Traits;
        const typename Traits::int_type c = m_in.get();
        return Traits::eq_int_type(c, Traits::eof()) ? -1 : static_cast<unsigned char>(Traits::to_char_type(c));
    }
    // -1 when the stream is not good; else the characters extracted, which may be 0 when the stream
    // ends during the read (the next call then returns -1).
    int64 Read(void* buffer, int64 count) override
    {
        if (!m_in.good()) {
            return -1;
        }
        if (count < 1) {
            return 0;
        }
        m_in.read(static_cast<typename S::char_type*>(buffer), static_cast<std::streamsize>(count));
        return static_cast<int64>(m_in.gcount());
    }
    // True when the stream is still good afterwards.
    bool Skip(uint64 count) override
    {
        // The largest count is ignore's "no limit"; one less is the most a count can ask.
        const auto limit = static_cast<uint64>(std::numeric_limits<std::streamsize>::max() - 1);
        m_in.ignore(static_cast<std::streamsize>(std::min(count, limit)));
        return m_in.good();
    }
    // in_avail(), or 0 when the buffer reports -1 (no characters).
    uint64 AvailableBytes() override
    {
        const std::streamsize available = m_in.rdbuf() != nullptr ? m_in.rdbuf()->in_avail() : 0;
        return available > 0 ? static_cast<uint64>(available) : 0;
    }

private:
    S& m_in;
};

// Writes into a standard output stream of single-byte characters, which must outlive it. It raises
// nothing.
template <class S, int N = 1> class BinaryOutputAdapterImpl : public BinaryOutputStream {
    static_assert(sizeof(typename S::char_type) == 1, "a binary stream writes single bytes");

public:
    explicit BinaryOutputAdapterImpl(S& stream) : m_out(stream) {}

    void Write(unsigned char byte) override { m_out.put(static_cast<typename S::char_type>(byte)); }
    void Write(const void* buffer, uint64 count) override
    {
        const auto* bytes = static_cast<const typename S::char_type*>(buffer);
        const auto limit = static_cast<uint64>(std::numeric_limits<std::streamsize>::max());
        for (uint64 done = 0; done < count;) {
            const uint64 step = std::min(count - done, limit);
            m_out.write(bytes + done, static_cast<std::streamsize>(step));
            done += step;
        }
    }
    void Flush() override { m_out.flush(); }

private:
    S& m_out;
};

// Both sides over one standard stream. Closing does nothing.
template <class S> class BinaryStreamAdapter : public BinaryInputAdapterImpl<S, 1>, public BinaryOutputAdapterImpl<S, 1> {
public:
    explicit BinaryStreamAdapter(S& stream) : BinaryInputAdapterImpl<S, 1>(stream), BinaryOutputAdapterImpl<S, 1>(stream) {}

    // One function for the Close of both sides, so that Close() is not ambiguous.
    void Close() override {}
};

// Reads the bytes of the elements of an iterator range, each element least significant byte first
// (an int of 1 gives 1, 0, 0, 0). The range must stay valid while the adapter reads. Elements are
// integers or characters; wchar_t gives 4 bytes on Linux.
template <class It> class IteratorBinaryInputAdapter : public BinaryInputStream {
    typedef typename std::iterator_traits<It>::value_type Element;
    typedef std::make_unsigned_t<Element> Bits;

public:
    using BinaryInputStream::Read;

    IteratorBinaryInputAdapter(It begin, It end)
        : m_begin(begin), m_end(end), m_current(begin), m_bitPosition(0), m_bitsPerElement(8 * sizeof(Element))
    {
    }

    int Read() override
    {
        if (m_current == m_end) {
            return -1;
        }
        const int byte = static_cast<int>((static_cast<Bits>(*m_current) >> m_bitPosition) & 0xFF);
        m_bitPosition += 8;
        if (m_bitPosition >= m_bitsPerElement) {
            m_bitPosition = 0;
            ++m_current;
        }
        return byte;
    }
    uint64 AvailableBytes() override
    {
        return static_cast<uint64>(std::distance(m_current, m_end)) * sizeof(Element) -
               static_cast<uint64>(m_bitPosition / 8);
    }

private:
    It m_begin;
    It m_end;
    It m_current;
    int m_bitPosition;
    int m_bitsPerElement;
};

} // namespace Core
} // namespace Qor
