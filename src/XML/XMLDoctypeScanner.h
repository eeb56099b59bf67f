// XMLDoctypeScanner.h - the rules of the document type declaration and its internal subset (internal).
#pragma once

#include "XML/XMLScanner.h"

namespace Qor {
namespace Core {

// Recognises a document type declaration with its internal subset. Nothing in it is handed on:
// its rules carry no actions. External subsets, conditional sections and external entities are
// never read, so their rules are not part of the grammar.
class XMLDoctypeScanner : public XMLScanner {
public:
    using XMLScanner::XMLScanner;

protected:
    // '<!DOCTYPE' S Name (S ExternalID)? S? ('[' (markupdecl | DeclSep)* ']' S?)? '>';
    // `internalSubset` tells whether the bracketed part is there (even empty).
    bool Doctypedecl(bool& internalSubset)
    {
        return Try([&] {
            if (!(Literal("<!DOCTYPE") && Space() && Name())) {
                return false;
            }
            Try([this] { return Space() && ExternalID(); });
            OptionalSpace();
            internalSubset = Try([this] {
                if (!Char('[')) {
                    return false;
                }
                while (MarkupDecl() || DeclSep()) {
                }
                if (!Char(']')) {
                    return false;
                }
                OptionalSpace();
                return true;
            });
            return Char('>');
        });
    }

private:
    struct NoActions {
        void Text(const char*, const char*) {}
        void Reference(const char*, const char*) {}
    };

    bool DeclSep() { return PEReference() || Space(); }

    bool MarkupDecl()
    {
        XMLRange first;
        XMLRange second;
        return ElementDecl() || AttlistDecl() || EntityDecl() || NotationDecl() || PI(first, second) || Comment(first);
    }

    // '<!ELEMENT' S Name S contentspec S? '>'
    bool ElementDecl()
    {
        return Try([this] {
            if (!(Literal("<!ELEMENT") && Space() && Name() && Space() && ContentSpec())) {
                return false;
            }
            OptionalSpace();
            return Char('>');
        });
    }

    // 'EMPTY' | 'ANY' | Mixed | children
    bool ContentSpec() { return Literal("EMPTY") || Literal("ANY") || Mixed() || Children(); }

    // '(' S? '#PCDATA' (S? '|' S? Name)* S? ')*' | '(' S? '#PCDATA' S? ')'
    bool Mixed()
    {
        const auto opening = [this] {
            if (!Char('(')) {
                return false;
            }
            OptionalSpace();
            return Literal("#PCDATA");
        };
        return Try([&] {
            if (!opening()) {
                return false;
            }
            while (Try([this] { return Alternative('|', [this] { return Name(); }); })) {
            }
            OptionalSpace();
            return Literal(")*");
        }) || Try([&] {
            if (!opening()) {
                return false;
            }
            OptionalSpace();
            return Char(')');
        });
    }

    // S? `separator` S? item
    template <class Item> bool Alternative(char separator, Item item)
    {
        OptionalSpace();
        if (!Char(separator)) {
            return false;
        }
        OptionalSpace();
        return item();
    }

    void OptionalQuantifier()
    {
        if (Peek('?') || Peek('*') || Peek('+')) {
            ++m_pos;
        }
    }

    // (choice | seq) ('?' | '*' | '+')?
    bool Children()
    {
        if (!ChoiceOrSeq()) {
            return false;
        }
        OptionalQuantifier();
        return true;
    }

    // (Name | choice | seq) ('?' | '*' | '+')?
    bool Cp()
    {
        if (!Name() && !ChoiceOrSeq()) {
            return false;
        }
        OptionalQuantifier();
        return true;
    }

    // choice: '(' S? cp (S? '|' S? cp)+ S? ')'; seq: '(' S? cp (S? ',' S? cp)* S? ')'. Both begin
    // with '(' S? cp, which is read once: a choice that fails after its first "|" leaves a
    // sequence nothing to match either, so this is the same language without reading the first
    // particle twice at every level.
    bool ChoiceOrSeq()
    {
        if (m_particleDepth == kMaxDepth) {
            return false;
        }
        const Nesting nesting(m_particleDepth);
        return Try([this] {
            if (!Char('(')) {
                return false;
            }
            OptionalSpace();
            if (!Cp()) {
                return false;
            }
            const auto cp = [this] { return Cp(); };
            bool choice = false;
            while (Try([&] { return Alternative('|', cp); })) {
                choice = true;
            }
            while (!choice && Try([&] { return Alternative(',', cp); })) {
            }
            OptionalSpace();
            return Char(')');
        });
    }

    // '<!ATTLIST' S Name AttDef* S? '>', AttDef being S Name S AttType S DefaultDecl
    bool AttlistDecl()
    {
        return Try([this] {
            if (!(Literal("<!ATTLIST") && Space() && Name())) {
                return false;
            }
            while (Try([this] { return Space() && Name() && Space() && AttType() && Space() && DefaultDecl(); })) {
            }
            OptionalSpace();
            return Char('>');
        });
    }

    // StringType | TokenizedType (the longest keyword) | EnumeratedType
    bool AttType()
    {
        return Literal("CDATA") || Literal("IDREFS") || Literal("IDREF") || Literal("ID") || Literal("ENTITIES") ||
               Literal("ENTITY") || Literal("NMTOKENS") || Literal("NMTOKEN") || NotationType() || Enumeration();
    }

    // 'NOTATION' S '(' S? Name (S? '|' S? Name)* S? ')'
    bool NotationType()
    {
        return Try([this] { return Literal("NOTATION") && Space() && List([this] { return Name(); }); });
    }

    // '(' S? Nmtoken (S? '|' S? Nmtoken)* S? ')'
    bool Enumeration()
    {
        return List([this] { return Nmtoken(); });
    }

    template <class Item> bool List(Item item)
    {
        return Try([&] {
            if (!Char('(')) {
                return false;
            }
            OptionalSpace();
            if (!item()) {
                return false;
            }
            while (Try([&] { return Alternative('|', item); })) {
            }
            OptionalSpace();
            return Char(')');
        });
    }

    // '#REQUIRED' | '#IMPLIED' | (('#FIXED' S)? AttValue)
    bool DefaultDecl()
    {
        NoActions none;
        return Literal("#REQUIRED") || Literal("#IMPLIED") || Try([&] {
                   Try([this] { return Literal("#FIXED") && Space(); });
                   return AttValue(none);
               });
    }

    // GEDecl: '<!ENTITY' S Name S EntityDef S? '>'; PEDecl: '<!ENTITY' S '%' S Name S PEDef S? '>'
    bool EntityDecl()
    {
        const auto end = [this] {
            OptionalSpace();
            return Char('>');
        };
        return Try([&] {
                   return Literal("<!ENTITY") && Space() && Name() && Space() && EntityDef() && end();
               }) ||
               Try([&] {
                   return Literal("<!ENTITY") && Space() && Char('%') && Space() && Name() && Space() && PEDef() &&
                          end();
               });
    }

    // EntityValue | (ExternalID NDataDecl?), NDataDecl being S 'NDATA' S Name
    bool EntityDef()
    {
        if (EntityValue()) {
            return true;
        }
        if (!ExternalID()) {
            return false;
        }
        Try([this] { return Space() && Literal("NDATA") && Space() && Name(); });
        return true;
    }

    bool PEDef() { return EntityValue() || ExternalID(); }

    // A quoted ([^%&] other than the quote | PEReference | Reference)*
    bool EntityValue()
    {
        return Try([this] {
            char quote = 0;
            if (!OpenQuote(quote)) {
                return false;
            }
            for (;;) {
                if (m_pos != m_end && *m_pos != '%' && *m_pos != '&' && *m_pos != quote) {
                    ++m_pos;
                } else if (!PEReference() && !Reference()) {
                    break;
                }
            }
            return Char(quote);
        });
    }

    // 'SYSTEM' S SystemLiteral | 'PUBLIC' S PubidLiteral S SystemLiteral
    bool ExternalID()
    {
        return Try([this] { return Literal("SYSTEM") && Space() && SystemLiteral(); }) ||
               Try([this] { return PublicID() && Space() && SystemLiteral(); });
    }

    // 'PUBLIC' S PubidLiteral
    bool PublicID()
    {
        return Try([this] { return Literal("PUBLIC") && Space() && PubidLiteral(); });
    }

    // '<!NOTATION' S Name S (ExternalID | PublicID) S? '>'
    bool NotationDecl()
    {
        return Try([this] {
            if (!(Literal("<!NOTATION") && Space() && Name() && Space() && (ExternalID() || PublicID()))) {
                return false;
            }
            OptionalSpace();
            return Char('>');
        });
    }

    // A quoted text without its quote.
    bool SystemLiteral()
    {
        return Try([this] {
            char quote = 0;
            if (!OpenQuote(quote)) {
                return false;
            }
            while (m_pos != m_end && *m_pos != quote) {
                ++m_pos;
            }
            return Char(quote);
        });
    }

    // A quoted PubidChar*, the apostrophe excluded inside apostrophes.
    bool PubidLiteral()
    {
        return Try([this] {
            char quote = 0;
            if (!OpenQuote(quote)) {
                return false;
            }
            while (Is(kXMLPubidChar) && *m_pos != quote) {
                ++m_pos;
            }
            return Char(quote);
        });
    }

    int m_particleDepth = 0;
};

} // namespace Core
} // namespace Qor
