// DefaultLogFiles.h - the names and texts of the default log files: the document and each record.
#pragma once

#include "Infrastructure/QorCore/Export.h"
#include "Infrastructure/QorCore/LogEntry.h"
#include "Infrastructure/QorCore/PathName.h"

#include <string>

// "DefaultLog.xml" is a fixed document whose root element takes in "DefaultLog.entries" as an
// external entity; the entries file holds one LogEntry record per entry, and "DefaultLog.archive"
// the entries file as it was at its last roll-over. All three lie in the process folder.
namespace DefaultLogFiles {

constexpr const char* sDOCUMENT_NAME = "DefaultLog.xml";
constexpr const char* sENTRIES_NAME = "DefaultLog.entries";
constexpr const char* sARCHIVE_NAME = "DefaultLog.archive";

// What every record ends with: a line end, the separator comment at column 0 (72 equal signs), its
// line end and an empty line. A file of records ends with it; markup logged as given could imitate
// it, so it marks a boundary, not a proof.
constexpr const char* sRECORD_END = "\n<!-- ========================================================================  -->\n\n";

// The process folder (System::GetProcessPath) followed by the name.
QORCORE_INTERNAL Qor::Core::PathName PathOf(const std::string& name);

// The content of "DefaultLog.xml".
QORCORE_INTERNAL std::string DocumentText();

// The record of one entry: the LogEntry element as the pretty-printing writer lays it out, with a
// "Severity" word for severities 1 to 6 only and the message as markup when Format is exactly
// "xml"; then sRECORD_END. The whole text is then made UTF-8 as ToXMLUtf8 makes it (valid UTF-8
// unchanged, other bytes taken as Latin-1), so the document, which declares UTF-8, stays readable.
// Plain text is laid out by a fixed template with the writer's bytes; markup goes through the writer.
QORCORE_INTERNAL std::string EntryText(const QorLogEntry& entry);
// The same record, always laid out by the pretty-printing writer.
QORCORE_INTERNAL std::string PrettyEntryText(const QorLogEntry& entry);

enum ECreateResult { eCREATED, eEXISTED, eFAILED };
// Creates "DefaultLog.xml" at `path` unless any file is there (another process may be creating
// it at the same moment); an existing file is never written.
QORCORE_INTERNAL ECreateResult CreateDocument(const Qor::Core::PathName& path);

} // namespace DefaultLogFiles
