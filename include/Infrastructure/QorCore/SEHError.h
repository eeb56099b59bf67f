// SEHError.h - structured exceptions (machine faults) thrown as library errors.
#pragma once

#include "Infrastructure/QorCore/Error.h"

#include <boost/shared_ptr.hpp>

namespace Qor {
namespace Platform {
struct EXCEPTION_POINTERS;
} // namespace Platform
} // namespace Qor

namespace MSWindows {

typedef Qor::Platform::EXCEPTION_POINTERS EXCEPTION_POINTERS;

// The base of the errors a translated structured exception becomes: an OSError of severity
// eCRITICAL that keeps its own copy of the exception record and context, shared between copies.
class QORCORE_API SEHError : public Qor::Core::OSError {
public:
    explicit SEHError(EXCEPTION_POINTERS& pointers);
    SEHError(const SEHError& other) = default;
    SEHError& operator=(const SEHError& other) = default;
    ~SEHError() override;

    // The copied records.
    EXCEPTION_POINTERS& GetExceptionPointers() const;

    // While the translator that built this error runs, the call stack from the faulting
    // instruction; otherwise the calling thread's call stack.
    ContextStackPtr CreateCallStack() override;

protected:
    struct Records;
    // Stores the message formatted from `messageTemplate` with the exception address.
    void ConstructMessage(const std::string& messageTemplate, EXCEPTION_POINTERS& pointers);
    // Throws a clone, so the error goes on as its own class.
    void OnRethrow() override;

private:
    boost::shared_ptr<Records> m_records;
};

// Declares one of the classes a structured exception is translated into.
#define QOR_SEH_ERROR_CLASS(Name)                                                                   \
    class QORCORE_API Name : public SEHError {                                                     \
    public:                                                                                        \
        static const char* const sTEMPLATE;                                                        \
        explicit Name(EXCEPTION_POINTERS& pointers);                                               \
        Name(const Name& other) = default;                                                         \
        Name& operator=(const Name& other) = default;                                              \
        ~Name() override;                                                                          \
        boost::shared_ptr<::Qor::Core::Error> Clone() override { return CloneAs(*this); }          \
        void Throw() override { throw Name(*this); }                                               \
    }

QOR_SEH_ERROR_CLASS(AccessViolation);
QOR_SEH_ERROR_CLASS(ArrayBoundsExceeded);
QOR_SEH_ERROR_CLASS(DatatypeMisalignment);
QOR_SEH_ERROR_CLASS(FloatDenormalOperand);
QOR_SEH_ERROR_CLASS(FloatDivideByZero);
QOR_SEH_ERROR_CLASS(FloatInvalidOperation);
QOR_SEH_ERROR_CLASS(FloatOverflow);
QOR_SEH_ERROR_CLASS(FloatStackCheck);
QOR_SEH_ERROR_CLASS(FloatUnderflow);
QOR_SEH_ERROR_CLASS(IllegalInstruction);
QOR_SEH_ERROR_CLASS(InPageError);
QOR_SEH_ERROR_CLASS(IntDivideByZero);
QOR_SEH_ERROR_CLASS(IntOverflow);
QOR_SEH_ERROR_CLASS(PrivateInstruction);
QOR_SEH_ERROR_CLASS(StackOverflow);

// Translates a structured exception on the calling thread: raises the error of its code under
// "OS.Windows" (an UnknownError with an empty message for a code without a class) and so throws
// it; a non-continuable exception goes to the unhandled-exception filter instead. Returns only
// while the library unloads or exits.
QORCORE_API void SEH_To_QOR_Translator(unsigned int code, EXCEPTION_POINTERS* pointers);

// Installs SEH_To_QOR_Translator for the calling thread, with the fault signals' handler and the
// thread's alternate signal stack; returns the translator it replaced.
QORCORE_API void* InstallSEHErrorTranslator();
// Frees the alternate signal stack InstallSEHErrorTranslator gave the calling thread, putting back
// the one it had before; called at the end of a thread's run.
QORCORE_API void ReleaseSEHErrorTranslatorStack();

} // namespace MSWindows
