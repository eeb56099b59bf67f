// XMLTranscodeFilter.h - a Boost Iostreams input filter that escapes XML text while it is read.
#pragma once

#include <boost/iostreams/categories.hpp>
#include <boost/iostreams/char_traits.hpp>
#include <boost/iostreams/operations.hpp>

#include <cstdio>
#include <string>

namespace Qor {
namespace Core {

// Makes the replacements of XMLEscape one character at a time: the five special characters come
// out as their entities, control bytes XML 1.0 cannot carry as "?", everything else unchanged. End
// of input and would-block from the source are passed on as they are; reading may resume after a
// would-block without losing characters.
template <class S> class XMLTranscodeFilter {
public:
    typedef typename S::value_type char_type;
    typedef boost::iostreams::input_filter_tag category;

    XMLTranscodeFilter() : m_position(sNONE) {}

    template <class Source> int get(Source& source)
    {
        typedef std::char_traits<char_type> Traits;
        if (m_position != sNONE) {
            const char_type c = m_pending[m_position++];
            if (m_position == m_pending.size()) {
                m_position = sNONE;
            }
            return Traits::to_int_type(c);
        }
        const int c = boost::iostreams::get(source);
        if (c == EOF || c == boost::iostreams::WOULD_BLOCK) {
            return c;
        }
        const char* entity = Entity(c);
        if (entity == nullptr) {
            return IsForbiddenControl(c) ? Traits::to_int_type('?') : c;
        }
        m_pending.assign(entity, entity + std::char_traits<char>::length(entity));
        m_position = 1;
        return Traits::to_int_type('&');
    }

private:
    static constexpr typename S::size_type sNONE = static_cast<typename S::size_type>(-1);

    static const char* Entity(int c)
    {
        switch (c) {
        case '"':
            return "&quot;";
        case '&':
            return "&amp;";
        case '\'':
            return "&apos;";
        case '<':
            return "&lt;";
        case '>':
            return "&gt;";
        default:
            return nullptr;
        }
    }
    static bool IsForbiddenControl(int c) { return c >= 0 && c < 0x20 && c != '\t' && c != '\n' && c != '\r'; }

    S m_pending;
    typename S::size_type m_position;
};

} // namespace Core
} // namespace Qor
