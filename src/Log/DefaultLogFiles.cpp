// DefaultLogFiles.cpp - the process-folder paths of the default log files and their texts.
#include "Log/DefaultLogFiles.h"

#include "Infrastructure/QorCore/System.h"
#include "Infrastructure/QorCore/XMLFormatter.h"
#include "Infrastructure/QorCore/XMLWriter.h"
#include "Platform/HostPath.h"
#include "Platform/PrivateFiles.h"
#include "System/ProcessPath.h"
#include "XML/XMLUtf8Text.h"

#include <sstream>

using namespace Qor::Core;

namespace DefaultLogFiles {

namespace {

const char* SeverityWord(int severity)
{
    static const char* const words[] = {"Alarm", "Error", "Warning", "Debug", "Informational", "Verbose"};
    return severity >= QorLogAlarm && severity <= QorLogVerbose ? words[severity - QorLogAlarm] : nullptr;
}

} // namespace

PathName PathOf(const std::string& name)
{
    std::string folder = kFallbackProcessPath;
    if (System* system = System::Instance()) {
        system->GetProcessPath(folder);
    }
    return PathName(folder + name, PathName::NT);
}

std::string DocumentText()
{
    std::ostringstream out;
    XMLWriter writer(XMLFormatter::CreatePrettyPrint());
    out << writer.StartDocA("1.0", "UTF-8", false, false);
    out << "\n"
        << "<!DOCTYPE Log [<!ENTITY entries SYSTEM \"" << sENTRIES_NAME << "\">]>\n"
        << "\n"
        << "<Log>\n"
        << "  &entries;\n"
        << "</Log>\n";
    return out.str();
}

std::string EntryText(const QorLogEntry& entry)
{
    std::ostringstream out;
    XMLWriter writer(XMLFormatter::CreatePrettyPrint());
    XMLAttributeMap<std::string> attributes;
    if (const char* word = SeverityWord(entry.Severity)) {
        attributes["Severity"] = word;
    }
    out << writer.StartTag("LogEntry", attributes) << writer.Tag("TimeStamp", entry.TimeStamp.ToString())
        << writer.Tag("LogName", entry.LogName);
    out << (entry.Format == "xml" ? writer.Markup(entry.Message) : writer.Tag("Message", entry.Message));
    out << writer.EndAllTags() << sRECORD_END;
    return ToXMLUtf8(out.str());
}

ECreateResult CreateDocument(const PathName& path)
{
    const std::optional<std::string> host = Qor::Platform::ToHostPath(path, Qor::Platform::EPathSyntax::eNT);
    Qor::Platform::NewFile file;
    const Qor::Platform::NewFile::EResult created = host ? file.Create(*host, 0666) : Qor::Platform::NewFile::eFAILED;
    if (created == Qor::Platform::NewFile::eEXISTS) {
        return eEXISTED;
    }
    const bool written = created == Qor::Platform::NewFile::eCREATED && file.Write(DocumentText());
    return file.Close() && written ? eCREATED : eFAILED;
}

} // namespace DefaultLogFiles
