// MicrosoftSEHAdapter.cpp - the translator from structured exceptions to library errors.
#include "ErrorHandling/SEHTranslationState.h"
#include "Infrastructure/QorCore/CodeContext.h"
#include "Infrastructure/QorCore/SEHError.h"
#include "Platform/FaultHooks.h"
#include "Platform/FaultSignals.h"
#include "Platform/LoadOrder.h"
#include "Platform/UpwardCalls.h"

#include <memory>

namespace MSWindows {

namespace {

// Translates structured exception codes into library errors and raises them. The translator finds
// the code in a table, builds the matching error from the fault's record and context, marks that
// error's record as the one in translation on this thread, and raises it. The mark is how
// SEHError::CreateCallStack knows to take the stack from the fault instead of from the current
// call. InstallSEHErrorTranslator registers the translator, and a published provider hands the
// same function to library threads.
constexpr unsigned int kNONCONTINUABLE_EXCEPTION = 0xC0000025;

// The record whose error this thread is raising now, null otherwise. It is borrowed from the error
// object and must not outlive it.
thread_local const Qor::Platform::EXCEPTION_RECORD* t_translating __attribute__((tls_model("initial-exec"))) = nullptr;

// Gives every error class a maker with the same signature, so the table can hold them as plain
// function pointers.
template <class T> std::unique_ptr<SEHError> Make(EXCEPTION_POINTERS& pointers)
{
    return std::unique_ptr<SEHError>(new T(pointers));
}

struct Translation {
    unsigned int code;
    bool clearsFloatStatus;
    std::unique_ptr<SEHError> (*make)(EXCEPTION_POINTERS&);
};

// Codes are matched exactly. The flag is set for five floating-point errors; FloatDenormalOperand
// leaves the status alone.
const Translation kTRANSLATIONS[] = {
    {0xC0000005, false, &Make<AccessViolation>},      {0xC000008C, false, &Make<ArrayBoundsExceeded>},
    {0x80000002, false, &Make<DatatypeMisalignment>}, {0xC000008D, false, &Make<FloatDenormalOperand>},
    {0xC000008E, true, &Make<FloatDivideByZero>},     {0xC0000090, true, &Make<FloatInvalidOperation>},
    {0xC0000091, true, &Make<FloatOverflow>},         {0xC0000092, true, &Make<FloatStackCheck>},
    {0xC0000093, true, &Make<FloatUnderflow>},        {0xC000001D, false, &Make<IllegalInstruction>},
    {0xC0000006, false, &Make<InPageError>},          {0xC0000094, false, &Make<IntDivideByZero>},
    {0xC0000095, false, &Make<IntOverflow>},          {0xC0000096, false, &Make<PrivateInstruction>},
    {0xC00000FD, false, &Make<StackOverflow>},
};

// The result points into the static table and stays valid; null means the code has no row.
const Translation* FindTranslation(unsigned int code)
{
    for (const Translation& entry : kTRANSLATIONS) {
        if (entry.code == code) {
            return &entry;
        }
    }
    return nullptr;
}

} // namespace

// Keeps the previous mark, so a fault translated while another is being raised gives the outer one
// back when it ends.
TranslationScope::TranslationScope(const Qor::Platform::EXCEPTION_RECORD* record) noexcept : m_previous(t_translating)
{
    t_translating = record;
}

TranslationScope::~TranslationScope() { t_translating = m_previous; }

// Compares addresses, not contents: an equal copy of the record does not count.
bool IsTranslating(const Qor::Platform::EXCEPTION_RECORD& record) noexcept { return t_translating == &record; }

void SEH_To_QOR_Translator(unsigned int code, EXCEPTION_POINTERS* pointers)
{
    static const std::string logName("OS.Windows");
    // This code never becomes a library error: it goes straight to the top-level filter, and
    // without a filter the translator just returns.
    if (code == kNONCONTINUABLE_EXCEPTION) {
        if (const Qor::Platform::TopLevelExceptionFilter filter = Qor::Platform::AskProvider(
                Qor::Platform::TopLevelExceptionFilter(), &Qor::Platform::FaultServices::ExceptionFilter)) {
            filter(pointers);
        }
        return;
    }
    const Translation* translation = FindTranslation(code);
    if (translation == nullptr) {
        Qor::Core::UnknownError("").RaiseError(QOR_CODE_CONTEXT(), logName, false);
        return;
    }
    // Status flags stay set until cleared, so this comes before the error is built and raised.
    if (translation->clearsFloatStatus) {
        Qor::Platform::_clearfp();
    }
    const std::unique_ptr<SEHError> error = translation->make(*pointers);
    // The mark must be the error's own copy of the record, since CreateCallStack compares that
    // address; the incoming pointer would never match. The scope has to last through RaiseError,
    // and being declared after the error it ends before the record is freed.
    const TranslationScope scope(error->GetExceptionPointers().ExceptionRecord);
    error->RaiseError(QOR_CODE_CONTEXT(), logName, false);
}

// The alternate stack lets a fault handler run when the thread's own stack is exhausted. The
// result is the previous translator as an untyped pointer, which SEHAdapter casts back and
// restores at shutdown.
void* InstallSEHErrorTranslator()
{
    Qor::Platform::InstallFaultSignals();
    Qor::Platform::InstallThreadAlternateStack();
    return reinterpret_cast<void*>(Qor::Platform::_set_se_translator(&SEH_To_QOR_Translator));
}

void ReleaseSEHErrorTranslatorStack() { Qor::Platform::FreeThreadAlternateStack(); }

namespace {

// Library threads install the translator before they run their tasks.
class ThreadTranslatorProvider final : public Qor::Platform::ThreadTranslatorSource {
public:
    Qor::Platform::SETranslator Translator() override { return &SEH_To_QOR_Translator; }
};

QOR_INIT_FUNCTION(HOOKS) void PublishThreadTranslator()
{
    Qor::Platform::PublishProvider<Qor::Platform::ThreadTranslatorSource, ThreadTranslatorProvider>();
}

} // namespace

} // namespace MSWindows
