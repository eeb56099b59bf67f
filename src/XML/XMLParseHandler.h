// XMLParseHandler.h - the parse-handler interface, its string policy and the process-wide parse lock (internal).
#pragma once

#include "Infrastructure/QorCore/Export.h"
#include "Infrastructure/QorCore/Lock.h"

#include <boost/shared_ptr.hpp>

#include <cstddef>
#include <type_traits>
#include <utility>
#include <vector>

namespace Qor {
namespace Core {

// Names the string type a handler receives.
template <class S> struct XMLStringPolicy {
    typedef S string_type;
};

// Where the references kept in a text run stand: (start, length) in the run, in order.
typedef std::vector<std::pair<std::size_t, std::size_t>> XMLReferenceRanges;

// A handler may instead take each text run as the range of the input it was parsed from, by
// offering OnRawText(first, last): not trimmed, references as written (the grammar has checked
// them), and also for a run that is white space only. The parser then builds no text of its own;
// it does while character references are decoded.
template <class H, class = void> struct XMLTakesRawText : std::false_type {};
template <class H> struct XMLTakesRawText<H, std::void_t<decltype(&H::OnRawText)>> : std::true_type {};

// What every handler of XMLParser<H> offers besides the item callbacks the parser calls directly:
//   OnStartDocument(version, encoding, standalone), OnStartElement(name),
//   OnAttribute(name, XMLAttributeValue<S>: text pieces escaped once, references kept as they stand),
//   OnEndEmptyElement(name), OnEndElement(name), OnText(text, references), OnComment(text),
//   OnProcessingInstruction(target, data), OnDocumentType(internal subset: whether the
//   declaration has one; nothing inside it is handed on).
// A text run arrives trimmed of white space at both ends and never empty; the references it holds
// (character references and entity references other than the five predefined) are kept as they
// stand at the places `references` gives, the rest of the run is character data as written,
// unescaped. Callbacks run on the parsing thread under the parse lock.
template <class P> class XMLParseHandler {
public:
    typedef typename P::string_type string_type;

    virtual ~XMLParseHandler() = default;
    // A CDATA section's text.
    virtual void OnCData(const string_type& text) = 0;
    // Holds the process-wide parse lock until the returned lock is released; every handler
    // returns XMLParseLock().
    virtual boost::shared_ptr<Lock> AcquireParseLock() = 0;
};

// The one mutex every parse in the process holds; never destroyed, so parses stay possible while
// the library unloads.
QORCORE_INTERNAL IMutex& XMLParseMutex();

// A new lock on XMLParseMutex(), taken with the unbounded wait.
QORCORE_INTERNAL boost::shared_ptr<Lock> XMLParseLock();

} // namespace Core
} // namespace Qor
