// XMLWriter.cpp - the XML writer, its manipulators and the operations they apply.
#include "Infrastructure/QorCore/XMLWriter.h"

#include "Infrastructure/QorCore/XMLFormatter.h"
#include "Platform/LoadOrder.h"

#include <boost/make_shared.hpp>

#include <algorithm>
#include <memory>

namespace Qor {
namespace Core {

// Writes XML through stream manipulators: a writer method only packs its arguments into an
// applicator, and the work happens when operator<< applies the manipulator to a stream. The
// applicators share the writer's stack of open elements, of which the first m_depth records are
// live. A start tag is held back as pending so that attributes applied after it can still join it,
// and the next content, child or end tag writes it out first. With StartTag "a", Attribute "x" and
// Text "t" in one chain, nothing reaches the stream until the text, which puts the start tag with
// x ahead of itself.
const XMLAttributeMap<std::string> XMLWriter::sEMPTY_MAP QOR_INIT(KEYS) = XMLAttributeMap<std::string>();

namespace {

// The kinds of applicator that MakeReused keeps, and the slots of each: a statement that chains
// a start tag and its attributes holds several manipulators of one kind at once.
constexpr std::size_t kReusableKinds = 3;
constexpr std::size_t kSlotsPerKind = 4;

} // namespace

// The applicators: each holds the arguments of the operation that made it and performs it on the
// manipulator's writer when applied.

class XMLWriter::ApplyStartDoc : public Manipulator::Applicator {
public:
    ApplyStartDoc(const std::string& version, const std::string& encoding, bool standalone, bool endAllTags)
        : m_version(version), m_encoding(encoding), m_standalone(standalone), m_endAllTags(endAllTags)
    {
    }
    void Apply(std::ostream& out, const Manipulator& manipulator) override
    {
        // The writer is reached through the manipulator rather than stored here, which lets one
        // applicator serve different manipulators.
        XMLWriter& writer = *manipulator.GetWriter();
        // Elements left from an earlier document are closed before the new declaration. Without
        // the flag they stay open, and a pending start tag stays unwritten.
        if (m_endAllTags) {
            out << writer.EndAllTags();
        }
        writer.m_formatter->FormatStartDoc(out, m_version, m_encoding, m_standalone);
    }

private:
    std::string m_version;
    std::string m_encoding;
    bool m_standalone;
    bool m_endAllTags;
};

class XMLWriter::ApplyStyleSheet : public Manipulator::Applicator {
public:
    ApplyStyleSheet(const std::string& href, const std::string& type) : m_href(href), m_type(type) {}
    void Apply(std::ostream& out, const Manipulator& manipulator) override
    {
        // A style sheet belongs before the root element: a pending start tag stays pending.
        manipulator.GetWriter()->m_formatter->FormatStyleSheet(out, m_href, m_type);
    }

private:
    std::string m_href;
    std::string m_type;
};

// An empty attribute map is not copied: even an empty map holds allocated storage.
class XMLWriter::ApplyStartTag : public Manipulator::Applicator {
public:
    // Picks this type's range of slots in m_reusable. It must be below kReusableKinds and differ
    // between the reused types, because MakeReused casts what it finds there to the type that owns
    // the range.
    static constexpr std::size_t kKind = 0;

    ApplyStartTag(const std::string& name, const XMLAttributeMap<std::string>& attributes)
        : m_name(name)
        , m_attributes(attributes.empty() ? nullptr : std::make_unique<XMLAttributeMap<std::string>>(attributes))
    {
    }
    // Gives a kept applicator the state that the constructor would have given a new one, so every
    // member has to be set here or an earlier tag's values would leak into this one.
    void Assign(const std::string& name, const XMLAttributeMap<std::string>& attributes)
    {
        m_name = name;
        if (attributes.empty()) {
            // The map of an earlier use is dropped, so that Apply passes null and the element
            // starts without attributes.
            m_attributes.reset();
        } else if (m_attributes) {
            *m_attributes = attributes;
        } else {
            m_attributes = std::make_unique<XMLAttributeMap<std::string>>(attributes);
        }
    }
    void Apply(std::ostream& out, const Manipulator& manipulator) override
    {
        XMLWriter& writer = *manipulator.GetWriter();
        // The parent's start tag has to be out before the child is pushed: once the child is
        // innermost, settling looks only at the child. The new element's own tag is not written
        // here, only recorded as pending.
        writer.SettlePendingStartTag(out);
        writer.PushElement(m_name, m_attributes.get());
    }

private:
    std::string m_name;
    std::unique_ptr<XMLAttributeMap<std::string>> m_attributes;
};

// The applicators without arguments: one of each, shared by all manipulators (see Kept).
class XMLWriter::ApplyEndTag : public Manipulator::Applicator {
public:
    void Apply(std::ostream& out, const Manipulator& manipulator) override { manipulator.GetWriter()->CloseInnermost(out); }
};

class XMLWriter::ApplyEndAllTags : public Manipulator::Applicator {
public:
    void Apply(std::ostream& out, const Manipulator& manipulator) override
    {
        XMLWriter& writer = *manipulator.GetWriter();
        // Each EndTag applied lowers m_depth by one, so the loop ends and closes from the inside
        // out. With no open element it writes nothing.
        while (writer.m_depth != 0) {
            out << writer.EndTag();
        }
    }
};

namespace {

// The one applicator of type A, never destroyed and owned by no manipulator: threads may still
// write alerts while the library's statics are destroyed at exit, and it holds no allocation that
// an unloaded library would leave behind.
template <class A> boost::shared_ptr<XMLWriter::Manipulator::Applicator> Kept()
{
    // Raw static bytes have no destructor to run at exit, unlike a static object of type A.
    alignas(A) static unsigned char storage[sizeof(A)];
    // The initialisation of a local static runs once even when several threads arrive together, so
    // the object is built a single time.
    static A* const applicator = ::new (static_cast<void*>(storage)) A();
    // The aliasing constructor with an empty owner gives a pointer without a reference count:
    // copying it touches no shared counter and releasing it deletes nothing.
    return boost::shared_ptr<XMLWriter::Manipulator::Applicator>(boost::shared_ptr<void>(), applicator);
}

} // namespace

class XMLWriter::ApplyText : public Manipulator::Applicator {
public:
    static constexpr std::size_t kKind = 1;

    explicit ApplyText(const std::string& text) : m_text(text) {}
    void Assign(const std::string& text) { m_text = text; }
    void Apply(std::ostream& out, const Manipulator& manipulator) override
    {
        // Settled runs before FormatText is entered, so the pending start tag reaches the stream
        // ahead of the text. The other content applicators rely on the same order.
        Settled(out, manipulator).FormatText(out, m_text);
    }

private:
    std::string m_text;
};

// Keeps a reference, not the characters: the stream is read when the manipulator is applied and
// must live until then.
class XMLWriter::ApplyTextStream : public Manipulator::Applicator {
public:
    explicit ApplyTextStream(std::istream& text) : m_text(text) {}
    void Apply(std::ostream& out, const Manipulator& manipulator) override
    {
        Settled(out, manipulator).FormatText(out, m_text);
    }

private:
    std::istream& m_text;
};

class XMLWriter::ApplyCDATA : public Manipulator::Applicator {
public:
    ApplyCDATA(const std::string& text, bool verbatim) : m_text(text), m_verbatim(verbatim) {}
    void Apply(std::ostream& out, const Manipulator& manipulator) override
    {
        Settled(out, manipulator).FormatCDATA(out, m_text, m_verbatim);
    }

private:
    std::string m_text;
    bool m_verbatim;
};

// As with ApplyTextStream, the source stream must outlive the manipulator, since it is handed to
// the formatter only on application.
class XMLWriter::ApplyCDATAStream : public Manipulator::Applicator {
public:
    ApplyCDATAStream(std::istream& text, bool verbatim) : m_text(text), m_verbatim(verbatim) {}
    void Apply(std::ostream& out, const Manipulator& manipulator) override
    {
        Settled(out, manipulator).FormatCDATA(out, m_text, m_verbatim);
    }

private:
    std::istream& m_text;
    bool m_verbatim;
};

class XMLWriter::ApplyComment : public Manipulator::Applicator {
public:
    ApplyComment(const std::string& text, bool verbatim) : m_text(text), m_verbatim(verbatim) {}
    void Apply(std::ostream& out, const Manipulator& manipulator) override
    {
        Settled(out, manipulator).FormatComment(out, m_text, m_verbatim);
    }

private:
    std::string m_text;
    bool m_verbatim;
};

class XMLWriter::ApplyEntityReference : public Manipulator::Applicator {
public:
    explicit ApplyEntityReference(const std::string& reference) : m_reference(reference) {}
    void Apply(std::ostream& out, const Manipulator& manipulator) override
    {
        Settled(out, manipulator).FormatEntityReference(out, m_reference);
    }

private:
    std::string m_reference;
};

class XMLWriter::ApplyMarkup : public Manipulator::Applicator {
public:
    explicit ApplyMarkup(const std::string& markup) : m_markup(markup) {}
    void Apply(std::ostream& out, const Manipulator& manipulator) override
    {
        Settled(out, manipulator).FormatMarkup(out, m_markup);
    }

private:
    std::string m_markup;
};

// Writes a complete element in one formatter call. It never enters the stack of open elements, so
// m_depth is unchanged and no EndTag belongs to it.
class XMLWriter::ApplyTag : public Manipulator::Applicator {
public:
    ApplyTag(const std::string& name, const XMLAttributeMap<std::string>& attributes, const std::string& text)
        : m_name(name), m_attributes(attributes), m_text(text)
    {
    }
    ApplyTag(const std::string& name, const std::string& text) : m_name(name), m_text(text) {}
    void Apply(std::ostream& out, const Manipulator& manipulator) override
    {
        Settled(out, manipulator).FormatTag(out, m_name, m_attributes, m_text);
    }

private:
    std::string m_name;
    XMLAttributeMap<std::string> m_attributes;
    std::string m_text;
};

class XMLWriter::ApplyAttribute : public Manipulator::Applicator {
public:
    static constexpr std::size_t kKind = 2;

    ApplyAttribute(const std::string& name, XMLAttributeValue<std::string> value) : m_name(name), m_value(std::move(value))
    {
    }
    // The value is forwarded, so an rvalue from AttributeManipulator is moved into the kept
    // applicator and an lvalue is copied.
    template <class V> void Assign(const std::string& name, V&& value)
    {
        m_name = name;
        m_value = std::forward<V>(value);
    }
    void Apply(std::ostream&, const Manipulator& manipulator) override
    {
        XMLWriter& writer = *manipulator.GetWriter();
        OpenElement* const innermost = writer.Innermost();
        // With no open element there is nothing to attach to, and the attribute is dropped
        // silently.
        if (innermost == nullptr) {
            return;
        }
        // Writes nothing to the stream: the value waits in the element's record until
        // SettlePendingStartTag formats the tag. A name given twice keeps the later value.
        innermost->attributes[m_name] = m_value;
    }

private:
    std::string m_name;
    XMLAttributeValue<std::string> m_value;
};

XMLWriter::Manipulator::Applicator::~Applicator() = default;

// The writer is held as a plain pointer, so it must outlive the manipulator.
XMLWriter::Manipulator::Manipulator(XMLWriter* writer, boost::shared_ptr<Applicator> applicator)
    : m_writer(writer), m_applicator(std::move(applicator))
{
}

// Const for the manipulator, yet it changes the writer's state. Applying the same manipulator
// again performs the operation again.
void XMLWriter::Manipulator::Apply(std::ostream& out) const { m_applicator->Apply(out, *this); }

std::ostream& operator<<(std::ostream& out, const XMLWriter::Manipulator& manipulator)
{
    manipulator.Apply(out);
    return out;
}

// A null formatter selects pretty printing, so m_formatter can be used without a check.
XMLWriter::XMLWriter(boost::shared_ptr<XMLFormatter> formatter)
    : m_formatter(formatter ? std::move(formatter) : XMLFormatter::CreatePrettyPrint()), m_depth(0)
{
}

// The formatter is shared with the original, while the open elements are copied and then develop
// separately. The reusable applicators are left behind on purpose: a slot held by two writers
// would have a use count of at least 2 and never count as idle.
XMLWriter::XMLWriter(const XMLWriter& other)
    : m_formatter(other.m_formatter), m_openElements(other.m_openElements), m_depth(other.m_depth)
{
}

// This writer keeps its own reusable applicators, which carry no document state.
XMLWriter& XMLWriter::operator=(const XMLWriter& other)
{
    m_formatter = other.m_formatter;
    m_openElements = other.m_openElements;
    m_depth = other.m_depth;
    return *this;
}
XMLWriter::~XMLWriter() = default;

void XMLWriter::Reset(boost::shared_ptr<XMLFormatter> formatter)
{
    m_formatter = formatter ? std::move(formatter) : XMLFormatter::CreatePrettyPrint();
    // Open elements are forgotten without writing their end tags. Their records stay in
    // m_openElements as storage for PushElement.
    m_depth = 0;
}

// Allocates a new applicator for each call, for the operations that have no slots in m_reusable.
template <class A, class... Args> XMLWriter::Manipulator XMLWriter::Make(Args&&... args)
{
    return Manipulator(this, boost::make_shared<A>(std::forward<Args>(args)...));
}

// Looks for an applicator of kind A that no manipulator holds and refills it, which saves the
// allocation. Otherwise it makes a new one and keeps it if the kind has a free slot. Temporaries
// live to the end of the full statement, so a chain with five attributes fills the four slots and
// the fifth applicator is freed after use.
template <class A, class... Args> XMLWriter::Manipulator XMLWriter::MakeReused(Args&&... args)
{
    // The slots are created on first use, so a writer that never needs them allocates none.
    if (m_reusable.empty()) {
        m_reusable.resize(kReusableKinds * kSlotsPerKind);
    }
    // With four slots per kind, kind 0 has indices 0 to 3, kind 1 has 4 to 7 and kind 2 has 8 to
    // 11.
    const auto first = m_reusable.begin() + static_cast<std::ptrdiff_t>(A::kKind * kSlotsPerKind);
    const auto last = first + static_cast<std::ptrdiff_t>(kSlotsPerKind);
    // Held by the writer alone: every manipulator that shared it is gone.
    const auto idle = std::find_if(first, last, [](const auto& kept) { return kept && kept.use_count() == 1; });
    if (idle != last) {
        // The cast is unchecked and holds because only applicators of type A are stored in A's
        // range. The arguments are forwarded either here or to make_shared below, never both, so a
        // moved value is used once.
        static_cast<A&>(**idle).Assign(std::forward<Args>(args)...);
        return Manipulator(this, *idle);
    }
    boost::shared_ptr<Manipulator::Applicator> made = boost::make_shared<A>(std::forward<Args>(args)...);
    // An empty slot is looked for only after the idle search failed, so a kind gets a further
    // applicator only when those it has are in use.
    const auto free = std::find_if(first, last, [](const auto& kept) { return !kept; });
    if (free != last) {
        *free = made;
    }
    return Manipulator(this, std::move(made));
}

XMLWriter::Manipulator XMLWriter::StartDocA(const std::string& version, const std::string& encoding, bool standalone,
                                            bool endAllTags)
{
    return Make<ApplyStartDoc>(version, encoding, standalone, endAllTags);
}

XMLWriter::Manipulator XMLWriter::StyleSheet(const std::string& href, const std::string& type)
{
    return Make<ApplyStyleSheet>(href, type);
}

XMLWriter::Manipulator XMLWriter::StartTag(const std::string& name, const XMLAttributeMap<std::string>& attributes)
{
    return MakeReused<ApplyStartTag>(name, attributes);
}

// Needs no arguments, so it returns the shared applicator and allocates nothing.
XMLWriter::Manipulator XMLWriter::EndTag() { return Manipulator(this, Kept<ApplyEndTag>()); }

XMLWriter::Manipulator XMLWriter::EndAllTags() { return Manipulator(this, Kept<ApplyEndAllTags>()); }

XMLWriter::Manipulator XMLWriter::EndDoc() { return EndAllTags(); }

XMLWriter::Manipulator XMLWriter::Text(const std::string& text) { return MakeReused<ApplyText>(text); }

XMLWriter::Manipulator XMLWriter::Text(std::istream& text) { return Make<ApplyTextStream>(text); }

XMLWriter::Manipulator XMLWriter::CDATASection(const std::string& text, bool verbatim)
{
    return Make<ApplyCDATA>(text, verbatim);
}

XMLWriter::Manipulator XMLWriter::CDATASection(std::istream& text, bool verbatim)
{
    return Make<ApplyCDATAStream>(text, verbatim);
}

XMLWriter::Manipulator XMLWriter::Comment(const std::string& text, bool verbatim)
{
    return Make<ApplyComment>(text, verbatim);
}

XMLWriter::Manipulator XMLWriter::EntityReference(const std::string& name)
{
    // A bare name is wrapped, so "amp" becomes "&amp;", while text that already starts with "&",
    // such as "&#10;", passes as it is.
    return Make<ApplyEntityReference>(!name.empty() && name[0] == '&' ? name : "&" + name + ";");
}

XMLWriter::Manipulator XMLWriter::Markup(const std::string& markup) { return Make<ApplyMarkup>(markup); }

XMLWriter::Manipulator XMLWriter::Tag(const std::string& name, const std::string& text)
{
    return Make<ApplyTag>(name, text);
}

XMLWriter::Manipulator XMLWriter::TagManipulator(const std::string& name, const XMLAttributeMap<std::string>& attributes,
                                                 const std::string& text)
{
    return Make<ApplyTag>(name, attributes, text);
}

XMLWriter::Manipulator XMLWriter::Attribute(const std::string& name, const XMLAttributeValue<std::string>& value)
{
    return AttributeManipulator(name, value);
}

XMLWriter::Manipulator XMLWriter::AttributeManipulator(const std::string& name, const XMLAttributeValue<std::string>& value)
{
    return MakeReused<ApplyAttribute>(name, value);
}

XMLWriter::Manipulator XMLWriter::AttributeManipulator(const std::string& name, XMLAttributeValue<std::string>&& value)
{
    return MakeReused<ApplyAttribute>(name, std::move(value));
}

// The gate for content: it writes the pending start tag and hands back the formatter. An operation
// that writes inside an element has to come through here, or its output would land before that
// element's tag.
XMLFormatter& XMLWriter::Settled(std::ostream& out, const Manipulator& manipulator)
{
    XMLWriter& writer = *manipulator.GetWriter();
    writer.SettlePendingStartTag(out);
    return *writer.m_formatter;
}

void XMLWriter::SettlePendingStartTag(std::ostream& out)
{
    OpenElement* const innermost = Innermost();
    // Checking the innermost element is enough, because ApplyStartTag settles the parent before it
    // pushes a child.
    if (innermost != nullptr && !innermost->startTagWritten) {
        // Marked before formatting, so the tag is not tried a second time if the formatter throws.
        innermost->startTagWritten = true;
        m_formatter->FormatStartTag(out, innermost->name, innermost->attributes, false);
    }
}

void XMLWriter::CloseInnermost(std::ostream& out)
{
    // A surplus end tag is ignored, which also keeps the unsigned m_depth from wrapping below
    // zero.
    if (m_depth == 0) {
        return;
    }
    // An element without content still has its start tag pending here, and it must precede the end
    // tag.
    SettlePendingStartTag(out);
    m_formatter->FormatEndTag(out, Innermost()->name);
    // Only the count drops. The record stays for the next element at this depth, so its name
    // remains valid during the call above.
    --m_depth;
}

void XMLWriter::PushElement(const std::string& name, const XMLAttributeMap<std::string>* attributes)
{
    // No spare record exists at this depth, so one is added. After opening a and b and closing b,
    // the depth is 1 and the size 2, so a following c takes over b's record instead. Growing the
    // vector may move the records, so a pointer from Innermost must not be kept across this call.
    if (m_depth == m_openElements.size()) {
        m_openElements.push_back(
            OpenElement{false, name, attributes != nullptr ? *attributes : XMLAttributeMap<std::string>()});
    } else {
        // Assigning into a kept record reuses its storage.
        OpenElement& element = m_openElements[m_depth];
        // All three members are overwritten, since the record still describes a closed element. A
        // flag left true would suppress the new start tag.
        element.startTagWritten = false;
        element.name = name;
        if (attributes != nullptr) {
            element.attributes = *attributes;
        } else {
            // Without this the new element would inherit the attributes of the closed one.
            element.attributes.clear();
        }
    }
    ++m_depth;
}

} // namespace Core
} // namespace Qor
