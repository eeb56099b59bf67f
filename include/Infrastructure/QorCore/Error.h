// Error.h - the root of every exception of the library, its five families and InvalidParameter.
#pragma once

#include "Infrastructure/QorCore/AlertInfo.h"
#include "Infrastructure/QorCore/Types.h"

#include <cstdint>
#include <exception>
#include <new>
#include <sstream>

namespace Qor {
namespace Core {

// The deepest nesting of raises on one thread before the guard throws the first error of the chain.
constexpr std::uint32_t g_iMAX_ERROR_RECURSION_DEPTH = 10;

// An error: an alert that is also a std::exception. It is raised through RaiseError, which records
// the raising place and log name, captures the call stack, tells the alert manager, lets an error
// handler take it when the caller allows, and otherwise throws a copy of itself. The raised flag
// moves to every copy (copy construction, assignment, Clone), so exactly one object of a chain of
// copies is the raised one; when that object is destroyed the error counts as handled.
class QORCORE_API Error : public AlertInfo, public std::exception {
public:
    static const std::string sINHERITANCE;

    // A default alert with the given severity; "Inheritance" holds Error's type name.
    explicit Error(ESeverity severity = eERROR);
    // Shares the alert part, takes over the raised flag and copies the fatal flag.
    Error(const Error& other);
    Error(const FieldMap& data, const ContextStack& callStack, const ContextStack& unwindStack);
    Error& operator=(const Error& other);
    ~Error() override;

    std::string XMLElementName() const override;
    // A new error of this object's own class, taking over the raised flag; empty when memory runs out.
    virtual boost::shared_ptr<Error> Clone();
    // Throws a copy of this object as its own class. A class without its own Throw is thrown as a
    // plain Error, after the warning ErrorSlicedOnThrow.
    virtual void Throw();
    // The calling thread's call stack, captured with the depth 100 (at most 101 frames) by the
    // installed capture; empty when none is available (no debug-help provider).
    virtual ContextStackPtr CreateCallStack();

    // Raises the error (see the class comment). With handleInPlace false it returns normally only
    // while the library exits or unloads, when the error is written to standard error instead.
    void RaiseError(const CodeContext& context, const std::string& logName, bool handleInPlace = false);
    // The same, moving a temporary context onto the unwind stack.
    void RaiseError(CodeContext&& context, const std::string& logName, bool handleInPlace = false);
    // Inside a catch block: OnRethrow, then rethrows the exception being handled.
    [[noreturn]] void Rethrow();

    // Assigns the alert part and the fatal flag; with takeRaised the raised flag moves from
    // `other`, otherwise this object is not raised.
    void Copy(const Error& other, bool takeRaised);

    const char* what() const noexcept override;
    bool GetRaisedStatus() const { return m_raised; }
    bool IsFatal() const { return m_fatal; }
    // Marks the error as fatally reported: its destruction then announces nothing.
    void SetFatal() { m_fatal = true; }

protected:
    // Selects the constructor through which a class of the error-class pattern builds its base:
    // the base appends its own type and leaves the message to the derived class.
    struct BaseConstruction {};

    virtual void OnRethrow();
    void AppendInheritance(const char* typeName);
    // Appends Self's type name to "Inheritance"; a failure is reported and swallowed.
    template <class Self> void AppendOwnType() { AppendInheritanceGuarded(RawTypeName(typeid(Self))); }

    // The message constructor of the error-class pattern: severity, message from the template,
    // then Self's type name appended to "Inheritance"; on failure the type is not appended.
    template <class Self, class... A> void ConstructMessage(int severity, const char* messageTemplate, const A&... args)
    {
        if (ComposeMessage(severity, messageTemplate, args...)) {
            AppendInheritanceGuarded(RawTypeName(typeid(Self)));
        }
    }
    template <class T> static boost::shared_ptr<Error> CloneAs(const T& self)
    {
        try {
            return boost::shared_ptr<Error>(new T(self));
        } catch (const std::bad_alloc&) {
            return boost::shared_ptr<Error>();
        }
    }

private:
    void AppendInheritanceGuarded(const char* typeName);
    // RaiseError once the context is on the unwind stack.
    void Raise(const std::string& logName, bool handleInPlace);
    void MarkHandled();
    // The nested-raise guard fired: throws the first error of the chain as a plain Error.
    [[noreturn]] void ThrowFirstOfChain();

    mutable bool m_raised;
    bool m_fatal;
};

// The raise depth of the calling thread: raised errors not yet destroyed.
class QORCORE_API ThreadSpecificErrorRecursionCount {
public:
    static std::uint32_t Get();
};

} // namespace Core
} // namespace Qor

// Declares an error family: a direct subclass of Error with its category and a message constructor.
#define QOR_ERROR_FAMILY(Name)                                                                      \
    class QORCORE_API Name : public ::Qor::Core::Error {                                           \
    public:                                                                                        \
        static const std::string sCATEGORY;                                                        \
        explicit Name(const std::string& message = "");                                            \
        Name(const Name& other) = default;                                                         \
        Name(const ::Qor::Core::FieldMap& data, const ContextStack& callStack,                     \
             const ContextStack& unwindStack)                                                      \
            : Error(data, callStack, unwindStack)                                                  \
        {                                                                                          \
        }                                                                                          \
        Name& operator=(const Name& other) = default;                                              \
        ~Name() override;                                                                          \
        boost::shared_ptr<::Qor::Core::Error> Clone() override { return CloneAs(*this); }          \
        void Throw() override { throw Name(*this); }                                               \
                                                                                                   \
    protected:                                                                                     \
        explicit Name(BaseConstruction) : Name(std::string()) {}                                   \
    }

// Declares an error class of the error-class pattern: Name derives from Base (a family or another
// class of this pattern), has `severity`, and builds its "Message" from the Boost.Format
// `messageTemplate` fed with the constructor's arguments in order ("%1%", "%2%", ...).
#define QOR_ERROR_CLASS(Name, Base, severity, messageTemplate)                                      \
    class QORCORE_API Name : public Base {                                                         \
    public:                                                                                        \
        template <class... A> explicit Name(const A&... args) : Base(BaseConstruction())           \
        {                                                                                          \
            this->template ConstructMessage<Name>(severity, messageTemplate, args...);             \
        }                                                                                          \
        Name(const Name& other) : Base(static_cast<const Base&>(other)) {}                         \
        Name(const ::Qor::Core::FieldMap& data, const ContextStack& callStack,                     \
             const ContextStack& unwindStack)                                                      \
            : Base(data, callStack, unwindStack)                                                   \
        {                                                                                          \
        }                                                                                          \
        Name& operator=(const Name& other)                                                         \
        {                                                                                          \
            Base::operator=(static_cast<const Base&>(other));                                      \
            return *this;                                                                          \
        }                                                                                          \
        boost::shared_ptr<::Qor::Core::Error> Clone() override { return this->CloneAs(*this); }    \
        void Throw() override { throw Name(*this); }                                               \
                                                                                                   \
    protected:                                                                                     \
        explicit Name(BaseConstruction tag) : Base(tag)                                            \
        {                                                                                          \
            this->template AppendOwnType<Name>();                                                  \
        }                                                                                          \
    }

namespace Qor {
namespace Core {

QOR_ERROR_FAMILY(LogicError);
QOR_ERROR_FAMILY(OSError);
QOR_ERROR_FAMILY(IOError);
QOR_ERROR_FAMILY(HardwareError);
QOR_ERROR_FAMILY(UnknownError);

// A bad argument: "ParamName" and "ParamValue" hold the argument's name and value, and the message
// is "Invalid Parameter: " + name + " = " + value.
class QORCORE_API InvalidParameter : public LogicError {
public:
    static const std::string sNAME;
    static const std::string sVALUE;

    explicit InvalidParameter(const std::string& name = "{Unknown}");
    // The value is streamed to text.
    template <class T> InvalidParameter(const std::string& name, const T& value) : LogicError("")
    {
        std::ostringstream text;
        text << value;
        Construct(name, text.str());
    }
    InvalidParameter(const InvalidParameter& other) = default;
    InvalidParameter(const FieldMap& data, const ContextStack& callStack, const ContextStack& unwindStack);
    InvalidParameter& operator=(const InvalidParameter& other) = default;
    ~InvalidParameter() override;

    boost::shared_ptr<Error> Clone() override { return CloneAs(*this); }
    void Throw() override { throw InvalidParameter(*this); }

protected:
    // The base of a class of the error-class pattern: appends its own type, leaves the items to it.
    explicit InvalidParameter(BaseConstruction tag) : LogicError(tag) { AppendOwnType<InvalidParameter>(); }

private:
    void Construct(const std::string& name, const std::string& value);
};

// The failure a failed assertion builds; its message is the expression text.
QOR_ERROR_CLASS(AssertionFailure, LogicError, AlertInfo::eERROR, "%1%");

} // namespace Core
} // namespace Qor
