// CodeContext.h - where and when something happened: source place, process, thread and host facts.
#pragma once

#include "Infrastructure/QorCore/Export.h"

#include <iosfwd>
#include <sstream>
#include <string>
#include <unordered_map>

namespace Qor {
namespace Core {

class XMLWriter;

// A hash map of named text items, shared by alerts and code contexts.
typedef std::unordered_map<std::string, std::string> FieldMap;

// The code context of a place: "File", "Line" ("Unknown" for a negative line), and when given
// "CompileTime", "FunctionName" and "FunctionSignature"; then, unless the library is unloading and
// while System exists (it provides them), "ProcessName", "ProcessID", "ThreadName", "ThreadID",
// "OperatingSystem" and "HostName" (each only when not empty). Named variables travel with it.
// A code context is a value: copies are deep and independent.
class QORCORE_API CodeContext {
public:
    static const std::string sFILE;
    static const std::string sLINE;
    static const std::string sBUILD_TIME;
    static const std::string sFUNCTION;
    static const std::string sSIGNATURE;
    static const std::string sPROCESS;
    static const std::string sPROCESS_ID;
    static const std::string sTHREAD;
    static const std::string sTHREAD_ID;
    static const std::string sOPERATING_SYSTEM;
    static const std::string sHOST;
    static const std::string sUNKNOWN_LINE;

    CodeContext(const std::string& file = "Unknown", int line = -1, const std::string& compileTime = "",
                const std::string& function = "", const std::string& signature = "");
    // Copies of the two maps; no facts are added.
    CodeContext(const FieldMap& contextInfo, const FieldMap& variables);
    // The same, taking the two maps over.
    CodeContext(FieldMap&& contextInfo, FieldMap&& variables);
    CodeContext(const CodeContext& other) = default;
    CodeContext& operator=(const CodeContext& other) = default;
    // A moved-from code context has no items and no variables.
    CodeContext(CodeContext&& other) noexcept = default;
    CodeContext& operator=(CodeContext&& other) noexcept = default;
    virtual ~CodeContext();

    // The value under `key`, or an empty text when absent.
    const std::string& Get(const std::string& key) const;
    const FieldMap& GetContextInfo() const { return m_contextInfo; }
    const FieldMap& GetVariables() const { return m_variables; }
    bool HasVariableInfo() const { return !m_variables.empty(); }

    // Writes the element "Context": one element per item, named by its key with the value as text,
    // then, when there are variables, "Variables" with one "Var" element per variable (its name in
    // the attribute "name", the value as text). Items come in the maps' order, unsorted.
    void ToXML(XMLWriter& writer, std::ostream& out) const;

    // Stores the streamed text of `value` under `key`, replacing an earlier value.
    template <class T> void SetContextInfo(const std::string& key, const T& value)
    {
        m_contextInfo[key] = ToText(value);
    }
    // The same for the variables.
    template <class T> void SetVariable(const std::string& name, const T& value) { m_variables[name] = ToText(value); }

private:
    template <class T> static std::string ToText(const T& value)
    {
        std::ostringstream text;
        text << value;
        return text.str();
    }
    void AddSystemFacts();

    FieldMap m_contextInfo;
    FieldMap m_variables;
};

// The qualified function name ("Qor::Core::Mutex::Lock", "X::operator<", "X::operator bool") derived
// from a __PRETTY_FUNCTION__ text; `fallback` (the unqualified __func__) for a lambda or a text
// without a parameter list.
QORCORE_API std::string QualifiedFunctionName(const char* prettyFunction, const char* fallback);

} // namespace Core
} // namespace Qor

// The code context of the place where it is written.
#define QOR_CODE_CONTEXT()                                                                          \
    ::Qor::Core::CodeContext(__FILE__, __LINE__, __TIMESTAMP__,                                    \
                             ::Qor::Core::QualifiedFunctionName(__PRETTY_FUNCTION__, __func__),     \
                             __PRETTY_FUNCTION__)
