// SEHAdapter.cpp - the counted installation of the translator, the filter and the error mode.
#include "Infrastructure/QorCore/SEHAdapter.h"

#include "Infrastructure/QorCore/SEHError.h"
#include "Platform/FaultHooks.h"
#include "Platform/LoadOrder.h"
#include "Platform/UpwardCalls.h"

namespace MSWindows {

namespace {

// Fail critical errors, no fault error box, no alignment fix-up, no open-file error box.
constexpr unsigned int kERROR_MODE = 0x8007;

} // namespace

SEHAdapter SEHAdapter::sm_Instance QOR_INIT(SEH);

SEHAdapter::SEHAdapter()
    : m_useCount(0), m_previousErrorMode(0), m_previousTranslator(nullptr), m_previousFilter(nullptr)
{
    Initialize();
}

SEHAdapter::~SEHAdapter() { Shutdown(); }

void SEHAdapter::Initialize()
{
    if (m_useCount == 0) {
        m_previousErrorMode = Qor::Platform::SetErrorMode(kERROR_MODE);
        m_previousTranslator = reinterpret_cast<Qor::Platform::SETranslator>(InstallSEHErrorTranslator());
        m_previousFilter = Qor::Platform::SetUnhandledExceptionFilter(Qor::Platform::AskProvider(
            Qor::Platform::TopLevelExceptionFilter(), &Qor::Platform::FaultServices::ExceptionFilter));
    }
    ++m_useCount;
}

void SEHAdapter::Shutdown()
{
    if (--m_useCount == 0) {
        Qor::Platform::SetUnhandledExceptionFilter(m_previousFilter);
        Qor::Platform::_set_se_translator(m_previousTranslator);
        Qor::Platform::SetErrorMode(m_previousErrorMode);
    }
}

} // namespace MSWindows
