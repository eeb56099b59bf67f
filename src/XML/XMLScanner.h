// XMLScanner.h - the lexical rules of the XML grammar over a range of bytes: names, blanks, references, literals (internal).
#pragma once

#include "XML/XMLCharClasses.h"

#include <cstddef>
#include <cstring>
#include <utility>

namespace Qor {
namespace Core {

// A matched range of the input.
typedef std::pair<const char*, const char*> XMLRange;

// The rules shared by the document and the document type declaration. Every rule either matches
// and moves the position past what it matched, or fails and leaves the position where it was.
// Repetitions take as many as they can and never give back; alternatives are tried in order.
class XMLScanner {
public:
    // Open elements, and nested content particles of an element declaration, allowed at once;
    // deeper input does not match.
    static constexpr int kMaxDepth = 100;

    XMLScanner(const char* begin, const char* end) : m_pos(begin), m_end(end) {}

protected:
    // Counts one level of nesting for as long as it lives.
    class Nesting {
    public:
        explicit Nesting(int& depth) : m_depth(depth) { ++m_depth; }
        ~Nesting() { --m_depth; }
        Nesting(const Nesting&) = delete;
        Nesting& operator=(const Nesting&) = delete;

    private:
        int& m_depth;
    };

    // Runs `rule`; when it fails, the position goes back to where it was.
    template <class Rule> bool Try(Rule rule)
    {
        const char* const start = m_pos;
        if (rule()) {
            return true;
        }
        m_pos = start;
        return false;
    }

    bool Remains(std::size_t count) const { return static_cast<std::size_t>(m_end - m_pos) >= count; }
    bool Is(std::uint16_t mask) const { return m_pos != m_end && kXMLCharTable.Is(*m_pos, mask); }
    bool Peek(char c) const { return m_pos != m_end && *m_pos == c; }
    bool PeekLiteral(const char* text, std::size_t length) const
    {
        return Remains(length) && std::memcmp(m_pos, text, length) == 0;
    }
    template <std::size_t N> bool PeekLiteral(const char (&text)[N]) const { return PeekLiteral(text, N - 1); }

    bool Char(char c)
    {
        if (!Peek(c)) {
            return false;
        }
        ++m_pos;
        return true;
    }
    template <std::size_t N> bool Literal(const char (&text)[N])
    {
        if (!PeekLiteral(text)) {
            return false;
        }
        m_pos += N - 1;
        return true;
    }
    // Any number (zero included) of characters of `mask`.
    void Many(std::uint16_t mask)
    {
        while (Is(mask)) {
            ++m_pos;
        }
    }
    // One or more characters of `mask`.
    bool Some(std::uint16_t mask)
    {
        const char* const start = m_pos;
        Many(mask);
        return m_pos != start;
    }

    bool Space() { return Some(kXMLSpace); }
    void OptionalSpace() { Many(kXMLSpace); }
    bool Name()
    {
        if (!Is(kXMLNameStart)) {
            return false;
        }
        ++m_pos;
        Many(kXMLNameChar);
        return true;
    }
    bool Nmtoken() { return Some(kXMLNameChar); }
    bool Eq()
    {
        return Try([this] {
            OptionalSpace();
            if (!Char('=')) {
                return false;
            }
            OptionalSpace();
            return true;
        });
    }
    // A quote character, remembered in `quote`.
    bool OpenQuote(char& quote)
    {
        if (!Peek('"') && !Peek('\'')) {
            return false;
        }
        quote = *m_pos++;
        return true;
    }

    bool CharRef()
    {
        return Try([this] { return Literal("&#") && Some(kXMLDecimalDigit) && Char(';'); }) ||
               Try([this] { return Literal("&#x") && Some(kXMLHexDigit) && Char(';'); });
    }
    bool EntityRef()
    {
        return Try([this] { return Char('&') && Name() && Char(';'); });
    }
    bool Reference() { return EntityRef() || CharRef(); }
    bool PEReference()
    {
        return Try([this] { return Char('%') && Name() && Char(';'); });
    }

    // '<!--' ((Char - '-') | ('-' (Char - '-')))* '-->'; `text` is what lies between.
    bool Comment(XMLRange& text)
    {
        const char* const start = m_pos;
        if (!Literal("<!--")) {
            return false;
        }
        text.first = m_pos;
        for (;;) {
            if (!Peek('-') && Is(kXMLChar)) {
                ++m_pos;
            } else if (Remains(2) && m_pos[0] == '-' && m_pos[1] != '-' && kXMLCharTable.Is(m_pos[1], kXMLChar)) {
                m_pos += 2;
            } else {
                break;
            }
        }
        text.second = m_pos;
        return Literal("-->") || Back(start);
    }

    // '<?' PITarget (S (Char - '?>')*)? '?>', PITarget being a Name other than "xml" in any case.
    bool PI(XMLRange& target, XMLRange& data)
    {
        const char* const start = m_pos;
        if (!Literal("<?")) {
            return false;
        }
        target.first = m_pos;
        if (!Name() || IsXmlName(target.first, m_pos)) {
            return Back(start);
        }
        target.second = m_pos;
        data = XMLRange(m_pos, m_pos);
        if (Space()) {
            data.first = m_pos;
            while (Is(kXMLChar) && !PeekLiteral("?>")) {
                ++m_pos;
            }
            data.second = m_pos;
        }
        return Literal("?>") || Back(start);
    }

    // '<![CDATA[' (Char - ']]>')* ']]>'; `text` is what lies between.
    bool CDSect(XMLRange& text)
    {
        const char* const start = m_pos;
        if (!Literal("<![CDATA[")) {
            return false;
        }
        text.first = m_pos;
        while (Is(kXMLChar) && !PeekLiteral("]]>")) {
            ++m_pos;
        }
        text.second = m_pos;
        return Literal("]]>") || Back(start);
    }

    // A quoted attribute value: (([^<&] other than the quote)+ | Reference)*. `sink` is told of
    // every run of characters (Text) and every reference (Reference).
    template <class Sink> bool AttValue(Sink& sink)
    {
        const char* const start = m_pos;
        char quote = 0;
        if (!OpenQuote(quote)) {
            return false;
        }
        for (;;) {
            const char* const run = m_pos;
            while (m_pos != m_end && *m_pos != '<' && *m_pos != '&' && *m_pos != quote) {
                ++m_pos;
            }
            if (m_pos != run) {
                sink.Text(run, m_pos);
            } else if (Reference()) {
                sink.Reference(run, m_pos);
            } else {
                break;
            }
        }
        return Char(quote) || Back(start);
    }

    // Puts the position back to `start` and fails.
    bool Back(const char* start)
    {
        m_pos = start;
        return false;
    }

    const char* m_pos;
    const char* const m_end;

private:
    static bool IsXmlName(const char* first, const char* last)
    {
        return last - first == 3 && (first[0] | 0x20) == 'x' && (first[1] | 0x20) == 'm' && (first[2] | 0x20) == 'l';
    }
};

} // namespace Core
} // namespace Qor
