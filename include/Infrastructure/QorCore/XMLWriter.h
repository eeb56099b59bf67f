// XMLWriter.h - the streaming XML writer, its manipulators, attribute maps and XML escaping.
#pragma once

#include "Infrastructure/QorCore/Export.h"

#include <boost/lexical_cast.hpp>
#include <boost/shared_ptr.hpp>

#include <cstddef>
#include <deque>
#include <istream>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace Qor {
namespace Core {

class XMLFormatter;

// The text with each "<", ">", "&", "'" and '"' replaced by "&lt;", "&gt;", "&amp;", "&apos;" and
// "&quot;" in one pass (an existing entity reference is escaped again: "&amp;" gives "&amp;amp;"),
// and each control byte that XML 1.0 cannot carry (below 0x20, other than tab, line feed and
// carriage return) replaced by "?". Everything else is kept.
QORCORE_API std::string XMLEscape(const std::string& text);

// One attribute value: a sequence of pieces (text, or an entity reference the parser kept), whose
// concatenation is written between the quotes unchanged, so the pieces hold escaped text. The
// concatenation is kept as one text, with the places of the entity-reference pieces beside it.
template <class S> class XMLAttributeValue {
public:
    struct Piece {
        S text;
        bool entityReference;
    };

    XMLAttributeValue() = default;
    // The value of `text`, escaped.
    XMLAttributeValue(const char* text) { AppendText(text, true); }

    // Appends `text` (escaped first when `escape` is set) to the last text piece, or as a new one.
    void AppendText(const S& text, bool escape)
    {
        if (!escape) {
            m_text += text;
        } else if (m_text.empty()) {
            m_text = XMLEscape(text);
        } else {
            m_text += XMLEscape(text);
        }
    }
    // Removes every piece; the storage is kept for the pieces that follow.
    void Clear()
    {
        m_text.clear();
        m_references.clear();
    }
    // Appends an entity reference ("&name;") as a piece of its own.
    void AppendEntityReference(const S& reference)
    {
        m_references.push_back(Range{m_text.size(), reference.size()});
        m_text += reference;
    }

    // The pieces in order; text pieces are never empty.
    std::vector<Piece> GetPieces() const
    {
        std::vector<Piece> pieces;
        typename S::size_type start = 0;
        for (const Range& reference : m_references) {
            if (reference.start > start) {
                pieces.push_back(Piece{m_text.substr(start, reference.start - start), false});
            }
            pieces.push_back(Piece{m_text.substr(reference.start, reference.length), true});
            start = reference.start + reference.length;
        }
        if (start < m_text.size()) {
            pieces.push_back(Piece{m_text.substr(start), false});
        }
        return pieces;
    }
    // The concatenated text of all pieces.
    const S& GetText() const { return m_text; }
    // Hands the text of each entity-reference piece, in order, to `visit`.
    template <class Visit> void ForEachEntityReference(Visit visit) const
    {
        for (const Range& reference : m_references) {
            visit(m_text.substr(reference.start, reference.length));
        }
    }

private:
    struct Range {
        typename S::size_type start;
        typename S::size_type length;
    };

    S m_text;
    std::vector<Range> m_references;
};

// The attributes of one start tag in insertion order, which is the order they are written in.
// Lookup is a linear, case-sensitive search. A value returned by operator[] stays where it is while
// further names are added, so `map["a"] = map["b"]` is safe.
template <class S> class XMLAttributeMap {
public:
    typedef std::pair<S, XMLAttributeValue<S>> Entry;
    typedef typename std::deque<Entry>::const_iterator const_iterator;

    // The value of the attribute `name`, appended with an empty value when there is none.
    XMLAttributeValue<S>& operator[](const S& name)
    {
        for (Entry& entry : m_entries) {
            if (entry.first == name) {
                return entry.second;
            }
        }
        m_entries.emplace_back(name, XMLAttributeValue<S>());
        return m_entries.back().second;
    }
    // The value of the attribute `name`, or null.
    const XMLAttributeValue<S>* Find(const S& name) const
    {
        for (const Entry& entry : m_entries) {
            if (entry.first == name) {
                return &entry.second;
            }
        }
        return nullptr;
    }

    const_iterator begin() const { return m_entries.begin(); }
    const_iterator end() const { return m_entries.end(); }
    std::size_t size() const { return m_entries.size(); }
    bool empty() const { return m_entries.empty(); }
    // Removes every attribute.
    void clear() { m_entries.clear(); }

private:
    std::deque<Entry> m_entries;
};

// A streaming XML writer. Each operation returns a Manipulator; nothing is written until the
// manipulator is inserted into an output stream, and then it is written to that stream. The writer
// keeps only the open elements; a started element's start tag stays pending, so that Attribute
// manipulators can still add to it, until the next item that needs it is applied. The layout is the
// formatter's (pretty-printing unless another is given). Names are written as given, never checked;
// text and attribute values are escaped exactly once. The writer throws nothing of its own and
// reports nothing: misuse is silent and stream errors stay in the stream's state. No locking: one
// thread at a time uses a writer, its manipulators and its formatter.
class QORCORE_API XMLWriter {
public:
    // A deferred writer operation. Copies share the operation; it may be applied to any stream, as
    // long as its writer (and any input stream it was given) still exists.
    class QORCORE_API Manipulator {
    public:
        class QORCORE_API Applicator {
        public:
            virtual ~Applicator();
            virtual void Apply(std::ostream& out, const Manipulator& manipulator) = 0;
        };

        Manipulator(XMLWriter* writer, boost::shared_ptr<Applicator> applicator);
        virtual void Apply(std::ostream& out) const;
        XMLWriter* GetWriter() const { return m_writer; }

    private:
        XMLWriter* m_writer;
        boost::shared_ptr<Applicator> m_applicator;
    };

    // The empty attribute map, the attributes of the two-argument Tag.
    static const XMLAttributeMap<std::string> sEMPTY_MAP;

    // A null formatter means a new pretty-printing formatter.
    explicit XMLWriter(boost::shared_ptr<XMLFormatter> formatter = boost::shared_ptr<XMLFormatter>());
    // Copies share the formatter (and so its layout state) and copy the open elements; each keeps
    // its own spare applicators.
    XMLWriter(const XMLWriter& other);
    XMLWriter& operator=(const XMLWriter& other);
    virtual ~XMLWriter();

    // Replaces the formatter (null: a new pretty-printing one) and forgets the open elements
    // without writing anything.
    void Reset(boost::shared_ptr<XMLFormatter> formatter = boost::shared_ptr<XMLFormatter>());

    // The XML declaration; with `endAllTags`, first closes every open element.
    Manipulator StartDocA(const std::string& version, const std::string& encoding, bool standalone, bool endAllTags);
    // The "xml-stylesheet" processing instruction; does not settle a pending start tag.
    Manipulator StyleSheet(const std::string& href, const std::string& type);
    // Opens an element with a copy of `attributes`; its start tag stays pending.
    Manipulator StartTag(const std::string& name, const XMLAttributeMap<std::string>& attributes);
    // Closes the innermost element (an element with nothing inside gets a start and an end tag);
    // nothing when none is open.
    Manipulator EndTag();
    Manipulator EndAllTags();
    // The same as EndAllTags.
    Manipulator EndDoc();
    // Escaped text; the stream form copies the stream (which must outlive the manipulator).
    Manipulator Text(const std::string& text);
    Manipulator Text(std::istream& text);
    // A CDATA section, its text unescaped; `verbatim` keeps its line structure when pretty-printing.
    // A "]]>" in the text ends the section before its ">" and a new one begins there, so a parse
    // reads the text back.
    Manipulator CDATASection(const std::string& text, bool verbatim);
    Manipulator CDATASection(std::istream& text, bool verbatim);
    // A comment; a "--" of its text is written "- -", and a hyphen that would touch the closing
    // "-->" gets a blank after it.
    Manipulator Comment(const std::string& text, bool verbatim);
    // "&name;"; a name that already begins with "&" is taken as the whole reference.
    Manipulator EntityReference(const std::string& name);
    // Raw markup, written as given.
    Manipulator Markup(const std::string& markup);
    // A whole element with escaped text; an empty text gives an empty-element tag. The open
    // elements are not touched.
    Manipulator Tag(const std::string& name, const std::string& text);
    template <class T> Manipulator Tag(const std::string& name, const XMLAttributeMap<std::string>& attributes, const T& value)
    {
        return TagManipulator(name, attributes, ToText(value));
    }
    // Sets an attribute of the pending start tag: an existing name keeps its place, a new one goes
    // last. After the start tag was written the attribute is never written; with no element open it
    // is dropped. The value is taken as already escaped.
    Manipulator Attribute(const std::string& name, const XMLAttributeValue<std::string>& value);
    // The same with any value, converted to text and escaped once.
    template <class T> Manipulator Attribute(const std::string& name, const T& value)
    {
        XMLAttributeValue<std::string> escaped;
        escaped.AppendText(ToText(value), true);
        return AttributeManipulator(name, std::move(escaped));
    }

protected:
    Manipulator TagManipulator(const std::string& name, const XMLAttributeMap<std::string>& attributes, const std::string& text);
    Manipulator AttributeManipulator(const std::string& name, const XMLAttributeValue<std::string>& value);
    Manipulator AttributeManipulator(const std::string& name, XMLAttributeValue<std::string>&& value);

private:
    struct OpenElement {
        bool startTagWritten;
        std::string name;
        XMLAttributeMap<std::string> attributes;
    };

    class ApplyStartDoc;
    class ApplyStyleSheet;
    class ApplyStartTag;
    class ApplyEndTag;
    class ApplyEndAllTags;
    class ApplyText;
    class ApplyTextStream;
    class ApplyCDATA;
    class ApplyCDATAStream;
    class ApplyComment;
    class ApplyEntityReference;
    class ApplyMarkup;
    class ApplyTag;
    class ApplyAttribute;

    // boost::lexical_cast, without its round trip for values that are text already.
    template <class T> static std::string ToText(const T& value) { return boost::lexical_cast<std::string>(value); }
    static const std::string& ToText(const std::string& value) { return value; }
    static std::string ToText(const char* value) { return value; }

    template <class A, class... Args> Manipulator Make(Args&&... args);
    // As Make, for the frequent operations: an applicator of kind A that the writer kept and no
    // manipulator holds any more takes the arguments instead of a new one being allocated.
    template <class A, class... Args> Manipulator MakeReused(Args&&... args);
    // Writes the innermost element's start tag if it is still pending.
    void SettlePendingStartTag(std::ostream& out);
    // Settles the manipulator's writer and returns its formatter.
    static XMLFormatter& Settled(std::ostream& out, const Manipulator& manipulator);
    void CloseInnermost(std::ostream& out);
    // Opens an element with a copy of the attributes (none for null).
    void PushElement(const std::string& name, const XMLAttributeMap<std::string>* attributes);
    OpenElement* Innermost() { return m_depth == 0 ? nullptr : &m_openElements[m_depth - 1]; }

    boost::shared_ptr<XMLFormatter> m_formatter;
    // The first m_depth records are the open elements, the innermost last; the records after them
    // are closed ones kept so that their storage is reused.
    std::vector<OpenElement> m_openElements;
    std::size_t m_depth;
    // The applicators kept by MakeReused, a few slots per kind; empty until the first is made.
    std::vector<boost::shared_ptr<Manipulator::Applicator>> m_reusable;
};

// Applies the manipulator to the stream.
QORCORE_API std::ostream& operator<<(std::ostream& out, const XMLWriter::Manipulator& manipulator);

} // namespace Core
} // namespace Qor
