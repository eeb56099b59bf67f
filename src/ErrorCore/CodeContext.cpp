// CodeContext.cpp - code contexts and the qualified function name of a place.
#include "Infrastructure/QorCore/CodeContext.h"

#include "Infrastructure/QorCore/ProcessFlags.h"
#include "Platform/LoadOrder.h"
#include "Platform/UpwardCalls.h"

#include <cctype>
#include <string_view>

namespace Qor {
namespace Core {

namespace {

// Too long for a string's own buffer: the text of sSIGNATURE is freed with the library's statics,
// while other threads may still make code contexts during exit. The constructor uses the literal.
constexpr char kSignatureKey[] = "FunctionSignature";

} // namespace

const std::string CodeContext::sFILE QOR_INIT(KEYS) = "File";
const std::string CodeContext::sLINE QOR_INIT(KEYS) = "Line";
const std::string CodeContext::sBUILD_TIME QOR_INIT(KEYS) = "CompileTime";
const std::string CodeContext::sFUNCTION QOR_INIT(KEYS) = "FunctionName";
const std::string CodeContext::sSIGNATURE QOR_INIT(KEYS) = kSignatureKey;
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
    m_contextInfo[sLINE] = line < 0 ? sUNKNOWN_LINE : std::to_string(line);
    if (!compileTime.empty()) {
        m_contextInfo[sBUILD_TIME] = compileTime;
    }
    if (!function.empty()) {
        m_contextInfo[sFUNCTION] = function;
    }
    if (!signature.empty()) {
        m_contextInfo[kSignatureKey] = signature;
    }
    // During unload no facts are asked for: the services that hold them may be gone.
    if (!IsUnloading()) {
        AddSystemFacts();
    }
}

void CodeContext::AddSystemFacts()
{
    Platform::ProcessFacts facts;
    if (!Platform::CallProvider(&Platform::ProcessFactsSource::Fill, facts)) {
        return;
    }
    const std::pair<const std::string*, std::string*> items[] = {
        {&sPROCESS, &facts.processName},       {&sPROCESS_ID, &facts.processId},
        {&sTHREAD, &facts.threadName},         {&sTHREAD_ID, &facts.threadId},
        {&sOPERATING_SYSTEM, &facts.operatingSystem}, {&sHOST, &facts.hostName},
    };
    for (const auto& item : items) {
        if (!item.second->empty()) {
            m_contextInfo[*item.first] = std::move(*item.second);
        }
    }
}

CodeContext::CodeContext(const FieldMap& contextInfo, const FieldMap& variables)
    : m_contextInfo(contextInfo), m_variables(variables)
{
}

CodeContext::CodeContext(FieldMap&& contextInfo, FieldMap&& variables)
    : m_contextInfo(std::move(contextInfo)), m_variables(std::move(variables))
{
}

CodeContext::~CodeContext() = default;

const std::string& CodeContext::Get(const std::string& key) const
{
    static const std::string& empty = *new std::string; // reachable from the unload path
    const auto it = m_contextInfo.find(key);
    return it == m_contextInfo.end() ? empty : it->second;
}

namespace {

// Index of the '(' that opens the last top-level parenthesised group ending at or before `close`,
// or npos.
std::string_view::size_type OpeningParenthesis(std::string_view text, std::string_view::size_type close)
{
    int depth = 0;
    for (std::string_view::size_type i = close + 1; i-- > 0;) {
        if (text[i] == ')') {
            ++depth;
        } else if (text[i] == '(' && --depth == 0) {
            return i;
        }
    }
    return std::string_view::npos;
}

// Index just after the last blank outside "<>" and "()" in `name`, or 0.
std::string_view::size_type StartAfterReturnType(std::string_view name)
{
    int depth = 0;
    for (std::string_view::size_type i = name.size(); i-- > 0;) {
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

bool IsIdentifierCharacter(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; }

// Index of the last "operator" keyword in `name` (a whole word, not part of "Cooperator" or
// "operators"), or the size of `name` when there is none.
std::string_view::size_type OperatorKeyword(std::string_view name)
{
    constexpr std::string_view keyword = "operator";
    for (auto at = name.rfind(keyword); at != std::string_view::npos;
         at = at == 0 ? std::string_view::npos : name.rfind(keyword, at - 1)) {
        const auto end = at + keyword.size();
        const bool wordStart = at == 0 || !IsIdentifierCharacter(name[at - 1]);
        const bool wordEnd = end == name.size() || !IsIdentifierCharacter(name[end]);
        if (wordStart && wordEnd) {
            return at;
        }
    }
    return name.size();
}

} // namespace

std::string QualifiedFunctionName(const char* prettyFunction, const char* fallback)
{
    std::string_view text(prettyFunction);
    text = text.substr(0, text.rfind(" [with "));
    const auto close = text.rfind(')');
    if (close == std::string_view::npos) {
        return fallback;
    }
    const auto open = OpeningParenthesis(text, close);
    if (open == std::string_view::npos || open == 0) {
        return fallback;
    }
    const std::string_view name = text.substr(0, open);
    if (name.find("<lambda") != std::string_view::npos) {
        return fallback;
    }
    // An operator's symbol or type ("<", "()", " bool", " new") is kept whole after the scope.
    const std::string_view qualified = name.substr(StartAfterReturnType(name.substr(0, OperatorKeyword(name))));
    return qualified.empty() ? std::string(fallback) : std::string(qualified);
}

} // namespace Core
} // namespace Qor
