// XMLGrammar.h - the XML 1.0 document grammar, a recursive-descent recogniser calling the parser's actions (internal).
#pragma once

#include "XML/XMLDoctypeScanner.h"

namespace Qor {
namespace Core {

// Recognises one XML document in [begin, end), byte by byte, and calls the action points of the
// parser `P` (each with the range its part matched) as soon as their part has matched: a rule
// that fails later does not take them back. Comments, processing instructions and CDATA sections
// are handed on once they are complete; of the document type declaration only whether it has an
// internal subset is.
// Recursion is bounded by XMLScanner::kMaxDepth.
template <class P> class XMLGrammar : public XMLDoctypeScanner {
public:
    XMLGrammar(P& parser, const char* begin, const char* end) : XMLDoctypeScanner(begin, end), m_parser(parser) {}

    // document: prolog? element Misc*; true when it matched the whole input.
    bool Parse()
    {
        const char* const start = m_pos;
        Prolog();
        if (!Element()) {
            return false;
        }
        while (Misc()) {
        }
        m_parser.EndDocAction(start, m_pos);
        return m_pos == m_end;
    }

private:
    // The attribute-value actions of the parser.
    struct AttributeValueActions {
        P& parser;
        void Text(const char* first, const char* last) { parser.AttributeValueTextAction(first, last); }
        void Reference(const char* first, const char* last) { parser.AttributeValueRefAction(first, last); }
    };

    // XMLDecl? Misc* (doctypedecl Misc*)?
    void Prolog()
    {
        XMLDecl();
        while (Misc()) {
        }
        const char* const start = m_pos;
        bool internalSubset = false;
        if (Doctypedecl(internalSubset)) {
            m_parser.DoctypeAction(start, m_pos, internalSubset);
            while (Misc()) {
            }
        }
    }

    // '<?xml' VersionInfo EncodingDecl? SDDecl? S? '?>'
    bool XMLDecl()
    {
        const char* const start = m_pos;
        const bool matched = Try([this] {
            if (!(Literal("<?xml") && VersionInfo())) {
                return false;
            }
            EncodingDecl();
            SDDecl();
            OptionalSpace();
            return Literal("?>");
        });
        if (matched) {
            m_parser.StartDocAction(start, m_pos);
        }
        return matched;
    }

    // S `keyword` Eq, then a quoted `value` whose action gets what lies between the quotes.
    template <std::size_t N, class Value, class Action> bool DeclPart(const char (&keyword)[N], Value value, Action action)
    {
        return Try([&] {
            char quote = 0;
            if (!(Space() && Literal(keyword) && Eq() && OpenQuote(quote))) {
                return false;
            }
            const char* const first = m_pos;
            if (!value()) {
                return false;
            }
            action(first, m_pos);
            return Char(quote);
        });
    }

    // S 'version' Eq quoted ([a-zA-Z0-9_.:] | '-')+
    bool VersionInfo()
    {
        return DeclPart(
            "version", [this] { return Some(kXMLVersionChar); },
            [this](const char* first, const char* last) { m_parser.SetVersionAction(first, last); });
    }

    // S 'encoding' Eq quoted [A-Za-z] ([A-Za-z0-9._] | '-')*
    bool EncodingDecl()
    {
        return DeclPart(
            "encoding",
            [this] {
                if (!Is(kXMLEncNameStart)) {
                    return false;
                }
                Many(kXMLEncNameChar);
                return true;
            },
            [this](const char* first, const char* last) { m_parser.SetEncodingAction(first, last); });
    }

    // S 'standalone' Eq quoted ('yes' | 'no')
    bool SDDecl()
    {
        return DeclPart(
            "standalone", [this] { return Literal("yes") || Literal("no"); },
            [this](const char* first, const char* last) { m_parser.SetStandaloneAction(first, last); });
    }

    // Comment | PI | S
    bool Misc() { return CommentItem() || PIItem() || Space(); }

    bool CommentItem()
    {
        XMLRange text;
        if (!Comment(text)) {
            return false;
        }
        m_parser.CommentAction(text.first, text.second);
        return true;
    }

    bool PIItem()
    {
        XMLRange target;
        XMLRange data;
        if (!PI(target, data)) {
            return false;
        }
        m_parser.PITargetAction(target.first, target.second);
        m_parser.PIAction(data.first, data.second);
        return true;
    }

    bool CDSectItem()
    {
        XMLRange text;
        if (!CDSect(text)) {
            return false;
        }
        m_parser.CDataAction(text.first, text.second);
        return true;
    }

    // '<' Name (S Attribute)* S? ('/>' | '>' content ETag)
    bool Element()
    {
        const char* const start = m_pos;
        if (m_depth == kMaxDepth || !Char('<')) {
            return false;
        }
        const char* const name = m_pos;
        if (!Name()) {
            return Back(start);
        }
        const Nesting nesting(m_depth);
        m_parser.StartTagAction(name, m_pos);
        while (Try([this] { return Space() && Attribute(); })) {
        }
        OptionalSpace();
        if (Literal("/>")) {
            m_parser.EndEmptyTagAction(m_pos - 2, m_pos);
            return true;
        }
        if (!Char('>')) {
            return Back(start);
        }
        Content();
        return ETag() || Back(start);
    }

    // Name Eq AttValue
    bool Attribute()
    {
        const char* const start = m_pos;
        if (!Name()) {
            return false;
        }
        m_parser.AttributeNameAction(start, m_pos);
        AttributeValueActions actions{m_parser};
        if (!(Eq() && AttValue(actions))) {
            return Back(start);
        }
        m_parser.AttributeAction(start, m_pos);
        return true;
    }

    // '</' Name S? '>'
    bool ETag()
    {
        return Try([this] {
            if (!Literal("</")) {
                return false;
            }
            const char* const name = m_pos;
            if (!Name()) {
                return false;
            }
            m_parser.EndTagAction(name, m_pos);
            OptionalSpace();
            return Char('>');
        });
    }

    // CharData? ((element | Reference | CDSect | PI | Comment) CharData?)*
    void Content()
    {
        CharData();
        for (;;) {
            if (Peek('<')) {
                if (!(Element() || CDSectItem() || PIItem() || CommentItem())) {
                    return;
                }
            } else if (!ContentReference()) {
                return;
            }
            CharData();
        }
    }

    bool ContentReference()
    {
        const char* const start = m_pos;
        if (!Reference()) {
            return false;
        }
        m_parser.ContentReferenceAction(start, m_pos);
        return true;
    }

    // ([^<&] - ']]>')*
    void CharData()
    {
        const char* const start = m_pos;
        for (;;) {
            while (m_pos != m_end && !kXMLCharTable.Is(*m_pos, kXMLCharDataEnd)) {
                ++m_pos;
            }
            if (!Peek(']') || PeekLiteral("]]>")) {
                break;
            }
            ++m_pos;
        }
        if (m_pos != start) {
            m_parser.TextAction(start, m_pos);
        }
    }

    P& m_parser;
    int m_depth = 0;
};

} // namespace Core
} // namespace Qor
