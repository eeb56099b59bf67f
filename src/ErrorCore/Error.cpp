// Error.cpp - raising, copying and throwing errors, the families and the nested-raise guard.
#include "Infrastructure/QorCore/Cancellation.h"
#include "Infrastructure/QorCore/Error.h"

#include "Infrastructure/QorCore/AlertWarnings.h"
#include "Infrastructure/QorCore/ProcessFlags.h"
#include "Platform/CancellationDisabled.h"
#include "Platform/LoadOrder.h"
#include "Platform/UpwardCalls.h"

namespace Qor {
namespace Core {

// Raises errors by offering them to the alert services and throwing those that are not handled in
// place. RaiseError records the context, and Raise counts the depth, keeps a copy of the chain's
// first error, adds the call stack and asks the services. The raised flag marks the one object
// that still owes the "handled" step: copying moves it on, and the destructor of its last holder
// lowers the depth and broadcasts. The depth and first error belong to the thread, and reaching
// the limit throws that first error instead.
const std::string Error::sINHERITANCE QOR_INIT(KEYS) = "Inheritance";
const std::string LogicError::sCATEGORY QOR_INIT(KEYS) = "Logic";
const std::string OSError::sCATEGORY QOR_INIT(KEYS) = "OperatingSystem";
const std::string IOError::sCATEGORY QOR_INIT(KEYS) = "I/O";
const std::string HardwareError::sCATEGORY QOR_INIT(KEYS) = "Hardware";
const std::string UnknownError::sCATEGORY QOR_INIT(KEYS) = "Unknown";
const std::string InvalidParameter::sNAME QOR_INIT(KEYS) = "ParamName";
const std::string InvalidParameter::sVALUE QOR_INIT(KEYS) = "ParamValue";

namespace {

// The nested-raise guard of the calling thread: raised errors not yet destroyed, and an unraised
// copy of the first error of the chain, owned here.
thread_local std::uint32_t t_raiseDepth = 0;
thread_local Error* t_firstError = nullptr;

void ForgetFirstError() noexcept
{
    // The stored copy is unraised, so deleting it does not lead back into MarkHandled.
    delete t_firstError;
    t_firstError = nullptr;
}

// While the library cannot broadcast: the alert and its circumstance on standard error.
void WriteToStandardError(const AlertInfo& alert, const std::string& circumstance)
{
    Platform::CallProvider(&Platform::AlertServices::WriteToStandardError, alert, circumstance);
}

} // namespace

std::uint32_t ThreadSpecificErrorRecursionCount::Get() { return t_raiseDepth; }

Error::Error(ESeverity severity) : m_raised(false), m_fatal(false)
{
    // Starts the chain that each derived constructor extends with "=>", so an InvalidParameter
    // ends up with three raw type names, from Error through LogicError to its own.
    SetData(sINHERITANCE, RawTypeName(typeid(Error)));
    SetSeverity(severity);
}

Error::Error(const Error& other) : AlertInfo(other), std::exception(), m_raised(other.m_raised), m_fatal(other.m_fatal)
{
    // The flag moves to the copy even though the source is const. If both kept it, one raise would
    // be counted down and broadcast as handled twice.
    other.m_raised = false;
}

Error::Error(const FieldMap& data, const ContextStack& callStack, const ContextStack& unwindStack)
    : AlertInfo(data, callStack, unwindStack), m_raised(false), m_fatal(false)
{
}

Error& Error::operator=(const Error& other)
{
    Copy(other, true);
    return *this;
}

// The flag is read into a local before it is cleared, so a raised error assigned to itself stays
// raised. Without `takeRaised` the target always ends unraised and the source keeps its flag.
void Error::Copy(const Error& other, bool takeRaised)
{
    if (this != &other) {
        AlertInfo::operator=(other);
        m_fatal = other.m_fatal;
    }
    if (takeRaised) {
        const bool raised = other.m_raised;
        other.m_raised = false;
        m_raised = raised;
    } else {
        m_raised = false;
    }
}

Error::~Error()
{
    // A fatal error goes without the broadcast, and without lowering the depth.
    if (m_raised && !m_fatal) {
        MarkHandled();
    }
}

void Error::MarkHandled()
{
    // ThrowFirstOfChain resets the depth to 0 while raised errors of the chain may still be alive;
    // without the first test their destruction would wrap the unsigned count. The count comes
    // before the unload check so that it stays right during unload too.
    if (t_raiseDepth > 0 && --t_raiseDepth == 0) {
        ForgetFirstError();
    }
    // While unloading the manager may be going away on another thread: nothing is broadcast.
    if (IsUnloading()) {
        return;
    }
    // Called from the destructor: a listener reaching a cancellation point must not unwind out of
    // it, so cancellation waits until the broadcast is over; nothing else may escape either.
    const Platform::CancellationDisabled noCancellation;
    try {
        // When reached from the destructor the derived part is already gone, so virtual calls made
        // by listeners resolve to Error's versions.
        Platform::CallProvider(&Platform::AlertServices::ErrorHandled, *this);
    } catch (...) {
        // Cancellation is disabled here, so this is never a thread's unwinding.
    }
}

std::string Error::XMLElementName() const { return "Error"; }

boost::shared_ptr<Error> Error::Clone() { return CloneAs(*this); }

void Error::Throw()
{
    // A derived object that gets here is thrown as a plain Error, which handlers for its own class
    // do not catch; hence the warning.
    if (typeid(*this) != typeid(Error)) {
        ErrorSlicedOnThrow(ReadableTypeName(typeid(*this))).RaiseWarning(QOR_CODE_CONTEXT(), "Qor.Core.Error");
    }
    throw Error(*this);
}

Error::ContextStackPtr Error::CreateCallStack()
{
    return Platform::AskProvider(ContextStackPtr(), &Platform::CallStackSource::Capture, 100);
}

// Inlined into both forms of RaiseError: one frame less for the thrown error to unwind.
inline __attribute__((always_inline)) void Error::Raise(const std::string& logName, bool handleInPlace)
{
    SetData(sLOG_NAME, logName);
    // During shutdown nothing is thrown or counted, so RaiseError returns to its caller even
    // though the error was not handled.
    if (IsExiting() || IsUnloading()) {
        WriteToStandardError(*this, "Error Raised During QorCore Shutdown");
        return;
    }
    // An error that is already raised is just thrown again, so it is counted and broadcast once.
    if (m_raised) {
        Throw();
    }
    const std::uint32_t depth = t_raiseDepth;
    if (depth == 0) {
        ForgetFirstError();
        // Not raised here (a raised error was thrown above): the copy shares the alert, unraised.
        t_firstError = new Error(*this);
    }
    // Counted before the services run, so an error raised inside them sees the greater depth. Were
    // the limit 3, raises starting at depth 0 and 1 would go on and the one starting at depth 2
    // would be cut off.
    t_raiseDepth = depth + 1;
    if (depth + 1 >= g_iMAX_ERROR_RECURSION_DEPTH) {
        ThrowFirstOfChain();
    }
    if (const ContextStackPtr frames = CreateCallStack()) {
        AddCallStack(frames);
    }
    // Set before the services are asked, so that the count is lowered by the destructor even if
    // they throw or handle the error in place.
    m_raised = true;
    if (Platform::AskProvider(false, &Platform::AlertServices::ErrorRaised, *this, handleInPlace)) {
        return;
    }
    Throw();
}

void Error::RaiseError(const CodeContext& context, const std::string& logName, bool handleInPlace)
{
    PushContext(context);
    Raise(logName, handleInPlace);
}

void Error::RaiseError(CodeContext&& context, const std::string& logName, bool handleInPlace)
{
    PushContext(std::move(context));
    Raise(logName, handleInPlace);
}

void Error::ThrowFirstOfChain()
{
    WriteToStandardError(
        *this, "Detected potential infinite error recursion, halting recursion and throwing original error");
    // The thread's guard is reset before the throw, so the next raise begins a new chain. The
    // local copy lets the stored one be deleted first. What is thrown is a plain, unraised Error
    // whatever the class of the first one was.
    Error* first = t_firstError;
    t_firstError = nullptr;
    t_raiseDepth = 0;
    if (first != nullptr) {
        const Error plain(*first);
        delete first;
        throw plain;
    }
    LogicError generic("Detected potential infinite error recursion, halted recursion and threw this generic error");
    // Marked raised by hand, as it never went through Raise; the thrown copy takes the flag and
    // broadcasts when it is destroyed.
    generic.m_raised = true;
    throw LogicError(generic);
}

// Must be called inside a catch handler: the bare throw passes on the exception being handled, not
// necessarily this object, and with none it terminates the process.
void Error::Rethrow()
{
    OnRethrow();
    throw;
}

void Error::OnRethrow() {}

// The pointer is into the stored message and does not outlast a change to it.
const char* Error::what() const noexcept { return GetData(sMESSAGE).c_str(); }

void Error::AppendInheritance(const char* typeName)
{
    SetData(sINHERITANCE, GetData(sINHERITANCE) + "=>" + typeName);
}

// For use while an error is being built: a failure here changes the message instead of escaping
// and replacing the error.
void Error::AppendInheritanceGuarded(const char* typeName)
{
    try {
        AppendInheritance(typeName);
    } catch (...) {
        Platform::RethrowIfCancellation();
        ReportConstructionFailure();
    }
}

// An empty message leaves the "No Message" set by AlertInfo's constructor in place.
#define QOR_DEFINE_ERROR_FAMILY(Name)                                                               \
    Name::Name(const std::string& message) : Error(eERROR)                                         \
    {                                                                                              \
        SetData(AlertInfo::sCATEGORY, Name::sCATEGORY);                                            \
        AppendInheritance(RawTypeName(typeid(Name)));                                              \
        if (!message.empty()) {                                                                    \
            SetData(sMESSAGE, message);                                                            \
        }                                                                                          \
    }                                                                                              \
    Name::~Name() = default

QOR_DEFINE_ERROR_FAMILY(LogicError);
QOR_DEFINE_ERROR_FAMILY(OSError);
QOR_DEFINE_ERROR_FAMILY(IOError);
QOR_DEFINE_ERROR_FAMILY(HardwareError);
QOR_DEFINE_ERROR_FAMILY(UnknownError);

InvalidParameter::InvalidParameter(const std::string& name) : LogicError("") { Construct(name, "{Not Provided}"); }

// Construct is not called, since it would add the type name to the inheritance again and overwrite
// the given message.
InvalidParameter::InvalidParameter(const FieldMap& data, const ContextStack& callStack, const ContextStack& unwindStack)
    : LogicError(data, callStack, unwindStack)
{
}

InvalidParameter::~InvalidParameter() = default;

void InvalidParameter::Construct(const std::string& name, const std::string& value)
{
    AppendInheritance(RawTypeName(typeid(InvalidParameter)));
    SetData(sNAME, name);
    SetData(sVALUE, value);
    // For the name "size" and the value "5" this gives "Invalid Parameter: size = 5".
    SetData(sMESSAGE, "Invalid Parameter: " + name + " = " + value);
}

} // namespace Core
} // namespace Qor
