// AlertInfo.cpp - alert items, severity and the call and unwind stacks.
#include "Infrastructure/QorCore/AlertInfo.h"

#include "Infrastructure/QorCore/Cancellation.h"
#include "Platform/LoadOrder.h"
#include "Platform/UpwardCalls.h"

#include <boost/format.hpp>

#include <iostream>

namespace Qor {
namespace Core {

namespace {

// What GetData returns for an item that is not there; it lives until after the unload handler.
const std::string kNoData QOR_INIT(KEYS);

} // namespace

const std::string AlertInfo::sMESSAGE QOR_INIT(KEYS) = "Message";
const std::string AlertInfo::sSEVERITY QOR_INIT(KEYS) = "Severity";
const std::string AlertInfo::sCATEGORY QOR_INIT(KEYS) = "Category";
const std::string AlertInfo::sLOG_NAME QOR_INIT(KEYS) = "LogName";
const std::string AlertInfo::sTIME_STAMP QOR_INIT(KEYS) = "TimeStamp";
const std::string AlertInfo::sTYPE_NAME QOR_INIT(KEYS) = "TypeName";

// The map must exist before the first SetData, which stores nothing without it. The call stack
// stays null until AddCallStack. As a failed allocation is swallowed here, the map or the unwind
// stack can stay null in a finished alert, which is why the other methods test them.
AlertInfo::AlertInfo() : m_severity(static_cast<ESeverity>(-1))
{
    try {
        m_data.reset(new FieldMap);
        m_unwindStack.reset(new ContextStack);
        SetData(sTIME_STAMP, Platform::AskProvider(std::string(), &Platform::TimeStampSource::Now));
        SetData(sMESSAGE, "No Message");
        SetData(sCATEGORY, "Unknown");
        SetData(sLOG_NAME, "");
        SetSeverity(-1);
    } catch (...) {
        // Thread cancellation in glibc unwinds through catch (...) and ends the process if a
        // handler swallows it, so it has to be passed on before anything else is dropped.
        Platform::RethrowIfCancellation();
        // An alert is built on failure paths; it keeps whatever could be built.
    }
}

// Copying is member by member, so both alerts share the data and stacks behind the pointers:
// SetData or PushContext on one shows in the other.
AlertInfo::AlertInfo(const AlertInfo& other) = default;
AlertInfo& AlertInfo::operator=(const AlertInfo& other) = default;

// Unlike the copy constructor, this gives the alert its own maps and stacks. The numeric severity
// stays -1 even when `data` has a severity item.
AlertInfo::AlertInfo(const FieldMap& data, const ContextStack& callStack, const ContextStack& unwindStack)
    : m_data(new FieldMap(data)),
      m_callStack(new ContextStack(callStack)),
      m_severity(static_cast<ESeverity>(-1)),
      m_unwindStack(new ContextStack(unwindStack))
{
}

AlertInfo::~AlertInfo() = default;

std::string AlertInfo::XMLElementName() const { return "Alert"; }

// The reference points into the map, so a later SetData for the same key changes the text it
// refers to.
const std::string& AlertInfo::GetData(const std::string& key) const
{
    if (!m_data) {
        return kNoData;
    }
    const auto it = m_data->find(key);
    return it == m_data->end() ? kNoData : it->second;
}

bool AlertInfo::SetData(const std::string& key, const std::string& value)
{
    if (!m_data) {
        return false;
    }
    (*m_data)[key] = value;
    return true;
}

bool AlertInfo::DataExists(const std::string& key) const { return m_data && m_data->count(key) != 0; }

bool AlertInfo::GetAllData(FieldMap& out) const
{
    // The output gets a message even on failure, so a caller that ignores the result, as ToXML
    // does, still has something to write.
    if (!m_data) {
        out.clear();
        out[sMESSAGE] = "No error data due to memory allocation failure";
        return false;
    }
    out = *m_data;
    return true;
}

void AlertInfo::PushContext(const CodeContext& context)
{
    if (m_unwindStack) {
        m_unwindStack->push_back(context);
    }
}

void AlertInfo::PushContext(CodeContext&& context)
{
    if (m_unwindStack) {
        m_unwindStack->push_back(std::move(context));
    }
}

const char* AlertInfo::SeverityText(int severity)
{
    switch (severity) {
    case eWARNING:
        return "Warning";
    case eERROR:
        return "Error";
    case eCRITICAL:
        return "Critical";
    default:
        return "Unknown";
    }
}

// Sets the number and its text together. A number outside the three named severities is stored as
// given, with the text "Unknown".
void AlertInfo::SetSeverity(int severity)
{
    m_severity = static_cast<ESeverity>(severity);
    SetData(sSEVERITY, SeverityText(severity));
}

void AlertInfo::AddCallStack(const ContextStackPtr& frames)
{
    // The first stack is adopted without copying, so frames appended later also land in the stack
    // the caller passed. Appending reads through `frames`, which therefore must not be null.
    if (!m_callStack) {
        m_callStack = frames;
    } else {
        m_callStack->insert(m_callStack->end(), frames->begin(), frames->end());
    }
}

bool AlertInfo::ComposeTypedMessage(int severity, const char* messageTemplate,
                                    std::initializer_list<MessageArgument> args)
{
    try {
        // Set before the formatting, so the severity holds even when the message cannot be built.
        // Boost.Format throws on a malformed template or a wrong number of arguments; the handler
        // then puts a fixed message in place and the result is false.
        SetSeverity(severity);
        boost::format format(messageTemplate);
        for (const MessageArgument& arg : args) {
            // Each value reaches the formatter with its own type, so a directive such as "%#x" or
            // "%.2f" acts on it as it would on the caller's value.
            std::visit(
                [&format](const auto& value) {
                    // Strings travel as pointers; without the dereference the formatter would
                    // print an address.
                    if constexpr (std::is_same_v<std::decay_t<decltype(value)>, const std::string*>) {
                        format % *value;
                    } else {
                        format % value;
                    }
                },
                arg);
        }
        SetData(sMESSAGE, format.str());
        return true;
    } catch (...) {
        Platform::RethrowIfCancellation();
        ReportConstructionFailure();
        return false;
    }
}

void AlertInfo::ReportConstructionFailure()
{
    // This runs inside other handlers, and SetData can itself run out of memory, so it needs its
    // own try block to keep a second failure from escaping.
    try {
        std::cerr << "Failed to construct alert due to exception!" << std::endl;
        SetData(sMESSAGE, "Failed to construct alert message due to exception.");
    } catch (...) {
        Platform::RethrowIfCancellation();
        // Nothing more can be reported.
    }
}

} // namespace Core
} // namespace Qor
