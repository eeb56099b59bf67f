// DefaultLogFiles.cpp - the process-folder paths of the default log files and their texts.
#include "Log/DefaultLogFiles.h"

#include "Infrastructure/QorCore/StringTools.h"
#include "Infrastructure/QorCore/System.h"
#include "Infrastructure/QorCore/XMLFormatter.h"
#include "Infrastructure/QorCore/XMLWriter.h"
#include "Platform/HostPath.h"
#include "Platform/PrivateFiles.h"
#include "System/ProcessPath.h"
#include "XML/XMLUtf8Text.h"

#include <algorithm>
#include <cstring>
#include <sstream>
#include <vector>

using namespace Qor::Core;

namespace DefaultLogFiles {

namespace {

const char* SeverityWord(int severity)
{
    static const char* const words[] = {"Alarm", "Error", "Warning", "Debug", "Informational", "Verbose"};
    return severity >= QorLogAlarm && severity <= QorLogVerbose ? words[severity - QorLogAlarm] : nullptr;
}

// The pretty writer's right margin: a field whose text would reach it is laid out on lines of its own.
constexpr std::size_t kRightMargin = 80;
const char* const kFieldIndent = "  ";
const char* const kTextIndent = "    ";

// One child element of a record as the pretty writer lays it out at the second level: an empty
// element for empty text; the text inline when the line stays within the margin; otherwise on
// lines of their own, each line's white space trimmed when the text holds line ends.
void AppendField(std::string& text, const char* name, const std::string& value)
{
    const std::size_t nameSize = std::strlen(name);
    text.append(kFieldIndent).append("<").append(name, nameSize);
    if (value.empty()) {
        text += "/>\n";
        return;
    }
    text += ">";
    const std::string escaped = XMLEscape(value);
    const std::size_t column = std::strlen(kFieldIndent) + nameSize + 2;
    if (escaped.find('\n') != std::string::npos) {
        std::vector<std::string> lines;
        StringTools::Split(escaped, "\n", lines);
        text += "\n";
        for (std::size_t i = 0; i < lines.size(); ++i) {
            text.append(i == 0 ? "" : "\n").append(kTextIndent).append(StringTools::TrimWS(lines[i]));
        }
        text.append("\n").append(kFieldIndent);
    } else if (column + escaped.size() + nameSize + 3 < kRightMargin) {
        text += escaped;
    } else {
        text.append("\n").append(kTextIndent).append(escaped).append("\n").append(kFieldIndent);
    }
    text.append("</").append(name, nameSize).append(">\n");
}

// Whether ToXMLUtf8 gives the text back byte for byte without looking at it: ASCII that XML accepts.
bool IsPlainAscii(const std::string& text)
{
    return std::all_of(text.begin(), text.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return (byte >= 0x20 && byte < 0x80) || c == '\t' || c == '\n' || c == '\r';
    });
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

std::string PrettyEntryText(const QorLogEntry& entry)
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

std::string EntryText(const QorLogEntry& entry)
{
    if (entry.Format == "xml") {
        return PrettyEntryText(entry); // markup is re-indented by the writer
    }
    std::string text;
    text.reserve(entry.Message.size() + entry.LogName.size() + 256);
    text += "<LogEntry";
    if (const char* word = SeverityWord(entry.Severity)) {
        text.append(" Severity=\"").append(word).append("\" ");
    }
    text += ">\n";
    AppendField(text, "TimeStamp", entry.TimeStamp.ToString());
    AppendField(text, "LogName", entry.LogName);
    AppendField(text, "Message", entry.Message);
    text.append("</LogEntry>\n").append(sRECORD_END);
    return IsPlainAscii(text) ? text : ToXMLUtf8(text);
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
