// SEHError.cpp - the errors structured exceptions are translated into.
#include "Infrastructure/QorCore/SEHError.h"

#include "ErrorHandling/SEHTranslationState.h"
#include "Platform/ExceptionTypes.h"
#include "Platform/UpwardCalls.h"

#include <cstdint>

namespace MSWindows {

// Errors that keep their own copy of a fault's record and processor context, because the originals
// belong to the exception being handled. The base constructor takes the copies and sets the
// severity; each derived class then adds its type name and composes its message from a template
// and the fault address. While such an error is being translated, its call stack comes from the
// saved context. The pointers kept with the copies refer to their neighbours in the same object,
// so a plain copy of the whole struct would still point into the old one.
struct SEHError::Records {
    Qor::Platform::EXCEPTION_RECORD record;
    Qor::Platform::CONTEXT context;
    EXCEPTION_POINTERS pointers;
};

// The message starts empty because only the derived constructors know their template. The records
// live on the heap, so the large context takes no room on the faulting thread's stack.
SEHError::SEHError(EXCEPTION_POINTERS& pointers) : Qor::Core::OSError(std::string()), m_records(new Records)
{
    m_records->record = *pointers.ExceptionRecord;
    // The link to a nested record is cut, since it would lead to memory this object does not own.
    m_records->record.ExceptionRecord = nullptr;
    m_records->context = *pointers.ContextRecord;
    // From here on GetExceptionPointers leads only to the copies, valid as long as this error is.
    m_records->pointers = {&m_records->record, &m_records->context};
    SetSeverity(eCRITICAL);
    AppendOwnType<SEHError>();
}

SEHError::~SEHError() = default;

EXCEPTION_POINTERS& SEHError::GetExceptionPointers() const { return m_records->pointers; }

// The address is passed as an integer so that a template's %1$#x prints it in hexadecimal: 4096
// appears as 0x1000.
void SEHError::ConstructMessage(const std::string& messageTemplate, EXCEPTION_POINTERS& pointers)
{
    const auto address = reinterpret_cast<std::uintptr_t>(pointers.ExceptionRecord->ExceptionAddress);
    ComposeMessage(eCRITICAL, messageTemplate.c_str(), address);
}

SEHError::ContextStackPtr SEHError::CreateCallStack()
{
    // Outside translation the fault is not what is being raised, so the ordinary stack of the
    // current call is taken.
    if (!IsTranslating(m_records->record)) {
        return Error::CreateCallStack();
    }
    return Qor::Platform::AskProvider(ContextStackPtr(), &Qor::Platform::FaultServices::CallStackFromFault,
                                      m_records->pointers, 100);
}

// Throws a clone and not this object. When Clone returns null, nothing is thrown and the call
// simply returns.
void SEHError::OnRethrow()
{
    if (const boost::shared_ptr<Qor::Core::Error> clone = Clone()) {
        clone->Throw();
    }
}

// Defines the template, constructor and destructor of a class whose message needs only the fault
// address, so a template may use no argument beyond %1%. The base constructor runs first, which
// puts the SEHError type name before the class's own. The last line has no semicolon; each use
// supplies it.
#define QOR_DEFINE_SEH_ERROR_CLASS(Name, messageTemplate)                                           \
    const char* const Name::sTEMPLATE = messageTemplate;                                           \
    Name::Name(EXCEPTION_POINTERS& pointers) : SEHError(pointers)                                  \
    {                                                                                              \
        AppendOwnType<Name>();                                                                     \
        ConstructMessage(sTEMPLATE, pointers);                                                     \
    }                                                                                              \
    Name::~Name() = default

// Written out by hand because its message takes three arguments where the macro passes one.
AccessViolation::AccessViolation(EXCEPTION_POINTERS& pointers) : SEHError(pointers)
{
    AppendOwnType<AccessViolation>();
    const Qor::Platform::EXCEPTION_RECORD& record = *pointers.ExceptionRecord;
    // Any nonzero first parameter is worded as a write. With parameters 1 and 0x10 and a fault at
    // 0x401000 the message is "Illegal write to virtual address 0x10 from 0x401000".
    const char* const access = record.ExceptionInformation[0] != 0 ? "write to" : "read from";
    const auto address = reinterpret_cast<std::uintptr_t>(record.ExceptionAddress);
    ComposeMessage(eCRITICAL, sTEMPLATE, access, record.ExceptionInformation[1], address);
}
// The placeholders follow the argument order of ComposeMessage above: kind of access, address
// accessed, address of the instruction.
const char* const AccessViolation::sTEMPLATE = "Illegal %1% virtual address %2$#x from %3$#x";
AccessViolation::~AccessViolation() = default;

QOR_DEFINE_SEH_ERROR_CLASS(ArrayBoundsExceeded, "Attempted to access out of bounds array element from %1$#x");
QOR_DEFINE_SEH_ERROR_CLASS(DatatypeMisalignment, "Attempted to access misaligned data from %1$#x");
// The two adjacent literals join into one macro argument; a comma between them would make a third.
QOR_DEFINE_SEH_ERROR_CLASS(FloatDenormalOperand, "One of the operands in a floating-point operation from %1$#x is too "
                                                 "small to represent as a standard floating-point value");
QOR_DEFINE_SEH_ERROR_CLASS(FloatDivideByZero, "Floating point divide by zero attempted at %1$#x");
QOR_DEFINE_SEH_ERROR_CLASS(FloatInvalidOperation, "Invalid floating point operation attempted at %1$#x");
QOR_DEFINE_SEH_ERROR_CLASS(FloatOverflow, "Exceeded maximum exponent for float operation at %1$#x");
QOR_DEFINE_SEH_ERROR_CLASS(FloatStackCheck, "Stack overflowed or underflowed due to operation at %1$#x");
QOR_DEFINE_SEH_ERROR_CLASS(FloatUnderflow, "Result below minimum exponent for float operation at %1$#x");
QOR_DEFINE_SEH_ERROR_CLASS(IllegalInstruction, "Attempted to execute an illegal instruction from %1$#x");
QOR_DEFINE_SEH_ERROR_CLASS(InPageError, "Attempted to access unreachable page from %1$#x");
QOR_DEFINE_SEH_ERROR_CLASS(IntDivideByZero, "Integer divide by zero attempted at %1$#x");
QOR_DEFINE_SEH_ERROR_CLASS(IntOverflow, "Integer overflow due to operation at %1$#x");
QOR_DEFINE_SEH_ERROR_CLASS(PrivateInstruction,
                           "Attempted to execute instruction not allowed in current machine mode from %1$#x");
QOR_DEFINE_SEH_ERROR_CLASS(StackOverflow, "Stack overflow detected at %1$#x");

} // namespace MSWindows
