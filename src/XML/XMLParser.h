// XMLParser.h - the push parser: recognises a document with the XML grammar and hands each item to its handler (internal).
#pragma once

#include "Infrastructure/QorCore/XMLWriter.h"
#include "XML/FormatterSupport.h"
#include "XML/XMLGrammar.h"
#include "XML/XMLParseHandler.h"

#include <cstring>
#include <iterator>
#include <istream>
#include <string>
#include <utility>
#include <vector>

namespace Qor {
namespace Core {

// Whether the reference [first, last) ("&...;") is one of the five predefined entities, and then
// its character.
inline bool XMLPredefinedEntity(const char* first, const char* last, char& replacement)
{
    struct Entity {
        const char* text;
        std::size_t length;
        char replacement;
    };
    static constexpr Entity kPredefined[] = {
        {"&lt;", 4, '<'}, {"&gt;", 4, '>'}, {"&amp;", 5, '&'}, {"&apos;", 6, '\''}, {"&quot;", 6, '"'}};
    const auto length = static_cast<std::size_t>(last - first);
    for (const Entity& entity : kPredefined) {
        if (length == entity.length && std::memcmp(first, entity.text, length) == 0) {
            replacement = entity.replacement;
            return true;
        }
    }
    return false;
}

// Parses XML text and calls the handler `H` (its base) for each item in document order, without
// building a tree (XMLParseHandler.h lists the callbacks). Every Parse holds the lock returned by
// H::AcquireParseLock for its whole run. Items are handed on as they are recognised: when the
// input turns out not to be a document, what came before the failure has been handed on. Only
// the five predefined entities are replaced; character references (unless decoding is set) and
// other entity references are kept as they stand, and no external entity is ever read.
template <class H> class XMLParser : public H {
public:
    template <class... Args>
    explicit XMLParser(Args&&... args) : H(std::forward<Args>(args)...)
    {
        Reset();
    }

    // Whether the whole input is one document. The stream is read to its end first: a grammar
    // that backtracks needs the whole text in view.
    bool Parse(std::istream& in)
    {
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        return Parse(text);
    }
    bool Parse(const std::string& text)
    {
        const boost::shared_ptr<Lock> lock = this->AcquireParseLock();
        Reset();
        XMLGrammar<XMLParser> grammar(*this, text.data(), text.data() + text.size());
        return grammar.Parse();
    }

    // Character references in content and attribute values are replaced by the character of
    // their value's lowest 8 bits instead of being kept. Off for a new parser.
    void SetDecodeCharacterReferences(bool decode) { m_decodeCharacterReferences = decode; }

    // The action points, called by the grammar with the range their part matched.
    void SetVersionAction(const char* first, const char* last) { m_version.assign(first, last); }
    void SetEncodingAction(const char* first, const char* last) { m_encoding.assign(first, last); }
    void SetStandaloneAction(const char* first, const char* last) { m_standalone = std::string(first, last) == "yes"; }
    void StartDocAction(const char*, const char*) { this->OnStartDocument(m_version, m_encoding, m_standalone); }
    void EndDocAction(const char*, const char*) { HandOnPendingText(); }
    void StartTagAction(const char* first, const char* last)
    {
        HandOnPendingText();
        m_elementNames.emplace_back(first, last);
        this->OnStartElement(m_elementNames.back());
    }
    void EndEmptyTagAction(const char*, const char*)
    {
        HandOnPendingText();
        this->OnEndEmptyElement(m_elementNames.back());
        m_elementNames.pop_back();
    }
    // The end tag's name is handed on as written, never compared with the start tag's.
    void EndTagAction(const char* first, const char* last)
    {
        HandOnPendingText();
        this->OnEndElement(std::string(first, last));
        m_elementNames.pop_back();
    }
    void AttributeNameAction(const char* first, const char* last)
    {
        m_attributeName.assign(first, last);
        m_attributeValue.Clear();
    }
    void AttributeValueTextAction(const char* first, const char* last) { AppendAttributeText(first, last); }
    void AttributeValueRefAction(const char* first, const char* last)
    {
        char replacement = 0;
        if (Resolve(first, last, replacement)) {
            AppendAttributeText(&replacement, &replacement + 1);
        } else {
            m_attributeValue.AppendEntityReference(std::string(first, last));
        }
    }
    void AttributeAction(const char*, const char*) { this->OnAttribute(m_attributeName, m_attributeValue); }
    void TextAction(const char* first, const char* last)
    {
        if (TakeRaw(first, last)) {
            return;
        }
        AppendPending(first, last);
        m_pendingTextPresent = true;
    }
    void ContentReferenceAction(const char* first, const char* last)
    {
        if (TakeRaw(first, last)) {
            return;
        }
        char replacement = 0;
        if (Resolve(first, last, replacement)) {
            m_pendingText.push_back(replacement);
        } else {
            m_pendingReferences.emplace_back(m_pendingText.size(), static_cast<std::size_t>(last - first));
            AppendPending(first, last);
        }
        m_pendingTextPresent = true;
    }
    void CommentAction(const char* first, const char* last)
    {
        HandOnPendingText();
        this->OnComment(std::string(first, last));
    }
    void CDataAction(const char* first, const char* last)
    {
        HandOnPendingText();
        this->OnCData(std::string(first, last));
    }
    // A whole document type declaration; nothing inside it is handed on.
    void DoctypeAction(const char*, const char*, bool internalSubset) { this->OnDocumentType(internalSubset); }
    void PITargetAction(const char* first, const char* last) { m_piTarget.assign(first, last); }
    void PIAction(const char* first, const char* last)
    {
        HandOnPendingText();
        this->OnProcessingInstruction(m_piTarget, std::string(first, last));
    }

private:
    void Reset()
    {
        m_standalone = false;
        m_pendingTextPresent = false;
        m_pendingText.clear();
        m_pendingReferences.clear();
        m_elementNames.clear();
        m_elementNames.reserve(32);
    }

    // For a handler that takes raw text: extends the pending run, which is one range of the input
    // (its pieces follow each other up to the next item that hands it on).
    bool TakeRaw(const char* first, const char* last)
    {
        if constexpr (XMLTakesRawText<H>::value) {
            if (!m_decodeCharacterReferences) {
                if (!m_pendingTextPresent) {
                    m_rawFirst = first;
                }
                m_rawLast = last;
                m_pendingTextPresent = true;
                return true;
            }
        }
        static_cast<void>(first);
        static_cast<void>(last);
        return false;
    }

    // By pointer and length: the iterator form of append goes the longer way of a replace.
    void AppendPending(const char* first, const char* last)
    {
        m_pendingText.append(first, static_cast<std::size_t>(last - first));
    }

    // Appends the characters [first, last), escaped, to the attribute value, through a piece
    // whose storage is kept.
    void AppendAttributeText(const char* first, const char* last)
    {
        m_attributePiece.clear();
        AppendEscaped(m_attributePiece, first, last);
        m_attributeValue.AppendText(m_attributePiece, false);
    }

    // Hands the pending run on as one text, trimmed of white space at both ends, when something
    // remains; the references inside it keep their places.
    void HandOnPendingText()
    {
        if (!m_pendingTextPresent) {
            return;
        }
        if constexpr (XMLTakesRawText<H>::value) {
            if (!m_decodeCharacterReferences) {
                m_pendingTextPresent = false;
                this->OnRawText(m_rawFirst, m_rawLast);
                return;
            }
        }
        static const char kWhiteSpace[] = " \t\n\v\f\r";
        const std::size_t first = m_pendingText.find_first_not_of(kWhiteSpace);
        if (first != std::string::npos) {
            m_pendingText.erase(m_pendingText.find_last_not_of(kWhiteSpace) + 1);
            m_pendingText.erase(0, first);
            for (auto& reference : m_pendingReferences) {
                reference.first -= first;
            }
            this->OnText(m_pendingText, m_pendingReferences);
        }
        m_pendingText.clear();
        m_pendingReferences.clear();
        m_pendingTextPresent = false;
    }

    // The replacement of the reference [first, last) ("&...;"): a predefined entity, or a character
    // reference while decoding is on. False for a reference kept as it stands.
    bool Resolve(const char* first, const char* last, char& replacement) const
    {
        if (first[1] == '#') {
            if (!m_decodeCharacterReferences) {
                return false;
            }
            replacement = DecodedCharacter(first + 2, last - 1);
            return true;
        }
        return XMLPredefinedEntity(first, last, replacement);
    }

    // The lowest 8 bits of the value of the digits [first, last): hexadecimal after an "x".
    static char DecodedCharacter(const char* first, const char* last)
    {
        const bool hex = *first == 'x';
        unsigned value = 0;
        for (const char* digit = hex ? first + 1 : first; digit != last; ++digit) {
            const unsigned d = *digit <= '9' ? static_cast<unsigned>(*digit - '0') : static_cast<unsigned>((*digit | 0x20) - 'a' + 10);
            value = (value * (hex ? 16 : 10) + d) & 0xFF;
        }
        return static_cast<char>(value);
    }

    std::string m_attributeName;
    XMLAttributeValue<std::string> m_attributeValue;
    std::string m_attributePiece;
    bool m_pendingTextPresent = false;
    std::string m_pendingText;
    XMLReferenceRanges m_pendingReferences;
    const char* m_rawFirst = nullptr;
    const char* m_rawLast = nullptr;
    std::vector<std::string> m_elementNames;
    bool m_decodeCharacterReferences = false;
    std::string m_version;
    std::string m_encoding;
    bool m_standalone = false;
    std::string m_piTarget;
};

} // namespace Core
} // namespace Qor
