// CodeContext.cpp - code contexts and the qualified function name of a place.
#include "Infrastructure/QorCore/CodeContext.h"

#include "Frame/InitOrder.h"
#include "Infrastructure/QorCore/Library.h"
#include "Infrastructure/QorCore/System.h"

namespace Qor {
namespace Core {

// Describes the place in the code where something happened, as a map of named texts. The
// constructor stores what the caller passes and then, unless the library is unloading, adds facts
// about process, thread and host from the System service. These strings are the map's keys, so
// they must be constructed before the first context is built. Separately, QualifiedFunctionName
// cuts a compiler's full function signature down to the qualified name.
const std::string CodeContext::sFILE QOR_INIT(KEYS) = "File";
const std::string CodeContext::sLINE QOR_INIT(KEYS) = "Line";
const std::string CodeContext::sBUILD_TIME QOR_INIT(KEYS) = "CompileTime";
const std::string CodeContext::sFUNCTION QOR_INIT(KEYS) = "FunctionName";
const std::string CodeContext::sSIGNATURE QOR_INIT(KEYS) = "FunctionSignature";
const std::string CodeContext::sPROCESS QOR_INIT(KEYS) = "ProcessName";
const std::string CodeContext::sPROCESS_ID QOR_INIT(KEYS) = "ProcessID";
const std::string CodeContext::sTHREAD QOR_INIT(KEYS) = "ThreadName";
const std::string CodeContext::sTHREAD_ID QOR_INIT(KEYS) = "ThreadID";
const std::string CodeContext::sOPERATING_SYSTEM QOR_INIT(KEYS) = "OperatingSystem";
const std::string CodeContext::sHOST QOR_INIT(KEYS) = "HostName";
const std::string CodeContext::sUNKNOWN_LINE QOR_INIT(KEYS) = "Unknown";

CodeContext::CodeContext(const std::string& file, int line, const std::string& compileTime,
                         const std::string& function, const std::string& signature)
{
    m_contextInfo[sFILE] = file;
    // A negative line means that the line is not known. File and line are always stored, while the
    // optional texts below are left out when empty, so no blank entries appear.
    m_contextInfo[sLINE] = line < 0 ? sUNKNOWN_LINE : std::to_string(line);
    if (!compileTime.empty()) {
        m_contextInfo[sBUILD_TIME] = compileTime;
    }
    if (!function.empty()) {
        m_contextInfo[sFUNCTION] = function;
    }
    if (!signature.empty()) {
        m_contextInfo[sSIGNATURE] = signature;
    }
    // During unload no facts are asked for: the services that hold them may be gone.
    if (!IsUnloading()) {
        AddSystemFacts();
    }
}

void CodeContext::AddSystemFacts()
{
    System* system = System::Instance();
    if (system == nullptr) {
        return;
    }
    std::string text;
    // The lambda reads the shared text by reference, so each query must stand directly before its
    // own add. An empty answer adds no entry.
    const auto add = [this, &text](const std::string& key) {
        if (!text.empty()) {
            m_contextInfo[key] = text;
        }
    };
    system->GetProcessName(text);
    add(sPROCESS);
    system->GetProcessId(text);
    add(sPROCESS_ID);
    system->GetCurrentThreadName(text);
    add(sTHREAD);
    system->GetCurrentThreadId(text);
    add(sTHREAD_ID);
    system->GetOsName(text);
    add(sOPERATING_SYSTEM);
    system->GetHostName(text);
    add(sHOST);
}

CodeContext::CodeContext(const FieldMap& contextInfo, const FieldMap& variables)
    : m_contextInfo(contextInfo), m_variables(variables)
{
}

CodeContext::~CodeContext() = default;

const std::string& CodeContext::Get(const std::string& key) const
{
    // Allocated once and never destroyed, so the returned reference stays valid even during exit.
    // Callers cannot tell a missing key from an empty value.
    static const std::string& empty = *new std::string; // reachable from the unload path
    const auto it = m_contextInfo.find(key);
    return it == m_contextInfo.end() ? empty : it->second;
}

namespace {

// Index of the '(' that opens the last top-level parenthesised group ending at or before `end`,
// or npos.
std::string::size_type OpeningParenthesis(const std::string& text, std::string::size_type close)
{
    int depth = 0;
    // Starts at the closing parenthesis and stops after index 0 without wrapping the unsigned
    // index. In "void A::f(int (*)(char))" the depth goes 1, 2, 1, 2, 1, 0, so the inner pairs are
    // passed and the one after f is found.
    for (std::string::size_type i = close + 1; i-- > 0;) {
        if (text[i] == ')') {
            ++depth;
        } else if (text[i] == '(' && --depth == 0) {
            return i;
        }
    }
    return std::string::npos;
}

// Index just after the last blank outside "<>" and "()" in `name`, or 0.
std::string::size_type StartAfterReturnType(const std::string& name)
{
    // Scanning backwards, closing brackets open a level. In "std::map<int, int> A::f" the blank
    // before A is met at depth 0 and ends the scan; the one inside the angle brackets would be at
    // depth 1. A constructor's name has no such blank and is kept whole.
    int depth = 0;
    for (std::string::size_type i = name.size(); i-- > 0;) {
        const char c = name[i];
        if (c == '>' || c == ')') {
            ++depth;
        } else if (c == '<' || c == '(') {
            --depth;
        } else if (c == ' ' && depth == 0) {
            return i + 1;
        }
    }
    return 0;
}

} // namespace

// Works by successive cuts: "void Box<T>::Put(T) [with T = int]" loses the template note, then the
// parameter list, then the return type, and leaves "Box<T>::Put". Whenever the text does not have
// the expected shape, the fallback is returned.
std::string QualifiedFunctionName(const char* prettyFunction, const char* fallback)
{
    std::string text(prettyFunction);
    // The template note must go first, because its types may contain parentheses that would be
    // taken for the parameter list.
    const auto with = text.rfind(" [with ");
    if (with != std::string::npos) {
        text.erase(with);
    }
    const auto close = text.rfind(')');
    if (close == std::string::npos) {
        return fallback;
    }
    const auto open = OpeningParenthesis(text, close);
    if (open == std::string::npos || open == 0) {
        return fallback;
    }
    std::string name = text.substr(0, open);
    // Operator names can hold brackets or blanks that would upset the scan for the return type,
    // and a lambda has no name to give. The test is on plain text, so a name such as "cooperator"
    // gets the fallback too.
    if (name.find("operator") != std::string::npos || name.find("<lambda") != std::string::npos) {
        return fallback;
    }
    name.erase(0, StartAfterReturnType(name));
    return name.empty() ? std::string(fallback) : name;
}

} // namespace Core
} // namespace Qor
