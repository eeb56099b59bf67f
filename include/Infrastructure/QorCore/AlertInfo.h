// AlertInfo.h - the common base of errors and warnings: shared named items, severity and stacks.
#pragma once

#include "Infrastructure/QorCore/Cancellation.h"
#include "Infrastructure/QorCore/CodeContext.h"

#include <boost/shared_ptr.hpp>

#include <initializer_list>
#include <iosfwd>
#include <ostream>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

namespace Qor {
namespace Core {

class XMLWriter;

// An alert: a shared map of named text items, a severity, the call stack captured when it was
// raised and the unwind stack of the places that raised it. Copies share the map and both stacks,
// so an item set through one copy is seen by all. The shared parts have no lock: an alert is
// written by its raising thread before it is broadcast and must not be written from two threads.
// Any of the three shared parts may be missing after an allocation failure; every operation checks.
class QORCORE_API AlertInfo {
public:
    enum ESeverity : int { eWARNING = 1, eERROR = 2, eCRITICAL = 4 };
    typedef std::vector<CodeContext> ContextStack;
    typedef boost::shared_ptr<ContextStack> ContextStackPtr;

    static const std::string sMESSAGE;
    static const std::string sSEVERITY;
    static const std::string sCATEGORY;
    static const std::string sLOG_NAME;
    static const std::string sTIME_STAMP;
    static const std::string sTYPE_NAME;

    // A default alert: "TimeStamp" now, "Message" "No Message", "Category" "Unknown", an empty
    // "LogName" and "Severity" "Unknown"; an empty unwind stack and no call stack. Failures while
    // building it are swallowed; the alert keeps what was built.
    AlertInfo();
    // Shares the other alert's map and stacks and copies its severity.
    AlertInfo(const AlertInfo& other);
    AlertInfo& operator=(const AlertInfo& other);
    // New copies of the three; the severity is unset (-1) and no "Severity" item is written.
    AlertInfo(const FieldMap& data, const ContextStack& callStack, const ContextStack& unwindStack);
    virtual ~AlertInfo();

    // "Alert"; errors answer "Error" and warnings "Warning".
    virtual std::string XMLElementName() const;

    // The item under `key`, or an empty text when the item or the map is missing.
    const std::string& GetData(const std::string& key) const;
    // Stores the item; false only when there is no map.
    bool SetData(const std::string& key, const std::string& value);
    bool DataExists(const std::string& key) const;
    // Copies the whole map into `out`; without a map `out` holds only a "Message" saying so.
    bool GetAllData(FieldMap& out) const;

    ContextStackPtr GetCallStack() const { return m_callStack; }
    ContextStackPtr GetUnwindStack() const { return m_unwindStack; }
    ESeverity GetSeverity() const { return m_severity; }

    // Appends a copy of `context` to the unwind stack, or `context` itself when it is a temporary.
    void PushContext(const CodeContext& context);
    void PushContext(CodeContext&& context);

    // Writes the alert as one element named by XMLElementName(): first "Circumstance" with the
    // circumstance when it is not empty, then one element per data item (named by its key, the value
    // as escaped text, in the map's order), then "CallStack" and "UnwindStack" with a "Context" per
    // code context when they hold any (the call stack innermost frame first, the unwind stack in the
    // order pushed). No declaration; closes only what it opened. A key that is an XML name names its
    // element as it is; any other is made one: each character that cannot stand in a name becomes
    // "_", and "_" goes in front of a name that cannot start as it does ("bad key" gives "bad_key",
    // "1abc" gives "_1abc").
    void ToXML(XMLWriter& writer, std::ostream& out, const std::string& circumstance) const;

    // What ToXML writes, copied once: the element name, the circumstance, the items and both stacks.
    // It shares nothing with the alert, so it may be written on another thread while the alert
    // changes; its ToXML writes the bytes the alert's ToXML wrote when it was taken.
    class QORCORE_API Snapshot {
    public:
        void ToXML(XMLWriter& writer, std::ostream& out) const;

    private:
        friend class AlertInfo;

        std::string m_elementName;
        std::string m_circumstance;
        FieldMap m_data;
        ContextStack m_callStack;
        ContextStack m_unwindStack;
    };
    Snapshot TakeSnapshot(const std::string& circumstance) const;

    // The text written under "Severity" for a severity: "Warning", "Error", "Critical" or "Unknown".
    static const char* SeverityText(int severity);

protected:
    // Stores the severity and writes its text under "Severity".
    void SetSeverity(int severity);
    // Adopts `frames` (not null) as the call stack, or appends copies of them to the one there is.
    void AddCallStack(const ContextStackPtr& frames);

    // Sets the severity and the "Message" formatted from a Boost.Format template fed with `args`
    // in order. On any failure reports it on standard error, stores the fallback message and
    // returns false. Out of line, so that the arguments' list lives in a frame of its own and not
    // in the frame of the caller that raises the alert next (raises may run on a signal stack).
    template <class... A>
    __attribute__((noinline)) bool ComposeMessage(int severity, const char* messageTemplate, const A&... args)
    {
        return ComposeTypedMessage(severity, messageTemplate, {MessageArgumentOf(args)...});
    }
    void ReportConstructionFailure();

private:
    // A value of a type without its own alternative, with the function that streams it through the
    // type's own operator<<.
    struct StreamedArgument {
        void (*write)(std::ostream& out, const void* value);
        const void* value;

        friend std::ostream& operator<<(std::ostream& out, const StreamedArgument& argument)
        {
            argument.write(out, argument.value);
            return out;
        }
    };
    // One argument of a message template with the type it was given: integers, floating point and
    // strings as such, any other value through its operator<<. It refers to the caller's values and
    // lives only while the message is composed.
    typedef std::variant<bool, char, signed char, unsigned char, short, unsigned short, int, unsigned int, long,
                         unsigned long, long long, unsigned long long, float, double, long double, const char*,
                         const std::string*, StreamedArgument>
        MessageArgument;

    template <class T, class Variant> struct IsAlternative;
    template <class T, class... V>
    struct IsAlternative<T, std::variant<V...>> : std::disjunction<std::is_same<T, V>...> {};

    template <class T> static void StreamValue(std::ostream& out, const void* value)
    {
        out << *static_cast<const T*>(value);
    }

    template <class T> static MessageArgument MessageArgumentOf(const T& value)
    {
        if constexpr (std::is_same_v<std::decay_t<T>, char*> || std::is_same_v<std::decay_t<T>, const char*>) {
            return MessageArgument(std::in_place_type<const char*>, value);
        } else if constexpr (std::is_same_v<T, std::string>) {
            return MessageArgument(std::in_place_type<const std::string*>, &value);
        } else if constexpr (std::is_arithmetic_v<T> && IsAlternative<T, MessageArgument>::value) {
            return MessageArgument(std::in_place_type<T>, value);
        } else {
            return MessageArgument(std::in_place_type<StreamedArgument>, StreamedArgument{&StreamValue<T>, &value});
        }
    }

    // The formatting behind ComposeMessage.
    bool ComposeTypedMessage(int severity, const char* messageTemplate, std::initializer_list<MessageArgument> args);

    boost::shared_ptr<FieldMap> m_data;
    ContextStackPtr m_callStack;
    ESeverity m_severity;
    ContextStackPtr m_unwindStack;
};

} // namespace Core
} // namespace Qor
