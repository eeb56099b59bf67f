// FaultHookTests.cpp - the translator, filter and error-mode slots that the loader and the walk use.
#include "Infrastructure/QorCore/MicrosoftDebugHelp.h"
#include "Infrastructure/QorCore/UnhandledExceptionFilter.h"
#include "Platform/FaultHooks.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

namespace {

namespace Platform = Qor::Platform;

// The bodies are empty because the tests compare the addresses of these functions.
void TranslatorA(unsigned int, Platform::EXCEPTION_POINTERS*) {}
void TranslatorB(unsigned int, Platform::EXCEPTION_POINTERS*) {}
long OtherFilter(Platform::EXCEPTION_POINTERS*) { return Platform::kEXCEPTION_CONTINUE_SEARCH; }

TEST(FaultHooks, TranslatorBelongsToItsThreadAndSettersReturnThePrevious)
{
    // The value found at the start is kept and put back by the last line, so later tests on this
    // thread see the slot unchanged.
    const Platform::SETranslator original = Platform::_set_se_translator(&TranslatorA);
    EXPECT_EQ(&TranslatorA, Platform::_set_se_translator(&TranslatorB));
    // Starts with a translator that is not null, so the null expected below must have been written
    // by the other thread.
    Platform::SETranslator seenByOther = &TranslatorA;
    std::thread other([&seenByOther] { seenByOther = Platform::CurrentSETranslator(); });
    other.join();
    EXPECT_EQ(nullptr, seenByOther);
    EXPECT_EQ(&TranslatorB, Platform::_set_se_translator(original));
}

TEST(FaultHooks, TranslatorSwitchRestoresWhenAnExceptionLeaves)
{
    const Platform::SETranslator original = Platform::_set_se_translator(&TranslatorA);
    try {
        // The destructor runs while the exception unwinds the block, before the handler is
        // entered, so TranslatorA must be back afterwards.
        const Platform::TranslatorSwitch off(nullptr);
        EXPECT_EQ(nullptr, Platform::CurrentSETranslator());
        throw std::runtime_error("leaves the scope");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(&TranslatorA, Platform::CurrentSETranslator());
    Platform::_set_se_translator(original);
}

TEST(FaultHooks, LoadedProviderInstalledTheLibraryFilter)
{
    // Has to come first: loading the provider is what puts the library's filter into the slot that
    // the next line reads.
    ASSERT_TRUE(MSWindows::DebugHelp::Instance());
    const Platform::TopLevelExceptionFilter installed = Platform::SetUnhandledExceptionFilter(&OtherFilter);
    EXPECT_EQ(&QorUnhandledExceptionFilter, installed);
    EXPECT_EQ(&OtherFilter, Platform::SetUnhandledExceptionFilter(installed));
}

TEST(FaultHooks, ErrorModeSetterReturnsThePrevious)
{
    // The setter is the means of reading the mode back: the second call returns 0x8007 and
    // restores the original at once.
    const unsigned int original = Platform::SetErrorMode(0x8007);
    EXPECT_EQ(0x8007u, Platform::SetErrorMode(original));
}

} // namespace
