// PrettyOutput.cpp - the scratch buffer of a re-indent.
#include "XML/PrettyOutput.h"

#include <algorithm>
#include <typeinfo>

namespace Qor {
namespace Core {

// Holds output in one memory block that doubles as the stream buffer's put area, so the used size
// is simply the put pointer's offset. Stream writes arrive through overflow and xsputn, and both
// end in Append, which calls Grow when room runs out.
ScratchBuffer::ScratchBuffer(std::size_t expected) { Grow(std::max<std::size_t>(expected, 256)); }

ScratchBuffer* ScratchBuffer::Of(std::ostream& out)
{
    std::streambuf* const buffer = out.rdbuf();
    // The class is final: the exact type is the only one to compare.
    return buffer != nullptr && typeid(*buffer) == typeid(ScratchBuffer) ? static_cast<ScratchBuffer*>(buffer) : nullptr;
}

ScratchBuffer::int_type ScratchBuffer::overflow(int_type c)
{
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
        Append(traits_type::to_char_type(c));
    }
    // Never returns eof, so the stream sees success even when called with eof.
    return traits_type::not_eof(c);
}

std::streamsize ScratchBuffer::xsputn(const char* data, std::streamsize count)
{
    Append(data, static_cast<std::size_t>(count));
    return count;
}

void ScratchBuffer::Grow(std::size_t more)
{
    const std::size_t used = Size();
    // With 250 of 256 used and 10 more needed, this is max(512, 260) = 512.
    const std::size_t capacity = std::max(2 * m_capacity, used + more);
    std::unique_ptr<char[]> block(new char[capacity]);
    if (used != 0) {
        std::memcpy(block.get(), m_block.get(), used);
    }
    m_block = std::move(block);
    m_capacity = capacity;
    setp(m_block.get(), m_block.get() + capacity);
    // setp put the write position back to the start; without this step the next write would
    // overwrite the copied characters.
    Advance(used);
}

} // namespace Core
} // namespace Qor
