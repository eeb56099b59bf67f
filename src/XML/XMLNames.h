// XMLNames.h - whether a text is an XML name, and a valid name made of one that is not (internal).
#pragma once

#include "Infrastructure/QorCore/Export.h"

#include <string>

namespace Qor {
namespace Core {

// Whether `text` is a Name of XML 1.0 (fifth edition, as outside parsers read it): a NameStartChar
// followed by NameChars, its characters read as DecodeUtf8OrLatin1 reads them. False when empty.
QORCORE_INTERNAL bool IsXMLName(const std::string& text);

// `text` itself when it is a name. Otherwise a name made of it: each character that cannot stand
// in a name becomes "_", and "_" goes in front when the first character cannot start one (so the
// empty text gives "_"). Characters are kept in the form `text` has them.
QORCORE_INTERNAL std::string ToXMLName(const std::string& text);

} // namespace Core
} // namespace Qor
