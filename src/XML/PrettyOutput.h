// PrettyOutput.h - where the pretty-printing formatter writes: a caller's stream, or straight into the scratch buffer of a re-indent (internal).
#pragma once

#include "Infrastructure/QorCore/XMLFormatter.h"

#include <cstddef>
#include <cstring>
#include <limits>
#include <memory>
#include <ostream>
#include <streambuf>

namespace Qor {
namespace Core {

// The scratch output of a re-indent: one block sized from the markup, doubled when it fills, so
// that the re-indented text is neither copied as it grows nor copied out of a string stream.
class ScratchBuffer final : public std::streambuf {
public:
    explicit ScratchBuffer(std::size_t expected);

    // The scratch buffer under `out`, or null when `out` writes elsewhere.
    static ScratchBuffer* Of(std::ostream& out);

    const char* Data() const { return pbase(); }
    std::size_t Size() const { return static_cast<std::size_t>(pptr() - pbase()); }

    void Append(const char* data, std::size_t length)
    {
        if (static_cast<std::size_t>(epptr() - pptr()) < length) {
            Grow(length);
        }
        std::memcpy(pptr(), data, length);
        Advance(length);
    }
    void Append(char c)
    {
        if (pptr() == epptr()) {
            Grow(1);
        }
        *pptr() = c;
        pbump(1);
    }

protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* data, std::streamsize count) override;

private:
    // Room for `more` characters beyond the used ones, at least twice the capacity so far.
    void Grow(std::size_t more);

    // pbump takes an int: a large step goes in pieces.
    void Advance(std::size_t length)
    {
        constexpr std::size_t kStep = std::numeric_limits<int>::max();
        for (; length > kStep; length -= kStep) {
            pbump(static_cast<int>(kStep));
        }
        pbump(static_cast<int>(length));
    }

    std::unique_ptr<char[]> m_block;
    std::size_t m_capacity = 0;
};

} // namespace Core
} // namespace Qor

// A layout operation's output. On a re-indent's scratch stream the characters go straight into
// its buffer: that stream never fails and its flush does nothing, so its sentries are left out.
class PrettyPrintFormatter::Output {
public:
    explicit Output(std::ostream& out) : m_out(out), m_scratch(Qor::Core::ScratchBuffer::Of(out)) {}
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;

    void Put(const char* data, std::size_t length)
    {
        if (m_scratch != nullptr) {
            m_scratch->Append(data, length);
        } else {
            m_out.write(data, static_cast<std::streamsize>(length));
        }
    }
    // A line feed followed by a flush.
    void LineFeed()
    {
        if (m_scratch != nullptr) {
            m_scratch->Append('\n');
        } else {
            m_out.put('\n');
            m_out.flush();
        }
    }

private:
    std::ostream& m_out;
    Qor::Core::ScratchBuffer* const m_scratch;
};
