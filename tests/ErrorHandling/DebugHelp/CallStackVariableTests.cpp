// CallStackVariableTests.cpp - the walk's variable calls, through providers that forward the walk
// itself to the real provider beside this program.
#include "Infrastructure/QorCore/MicrosoftDebugHelp.h"
#include "Platform/DynamicLibrary.h"
#include "stubs/VariableCalls.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

using namespace Qor::Platform;

namespace {

// Loads a forwarding provider and points it at the real one, which the shared instance loaded and
// initialised.
void* LoadForwarding(const char* path)
{
    const std::string real = (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "libQorDebugHelp.so").string();
    void* const provider = LoadLibraryA(real.c_str());
    void* const module = LoadLibraryA(path);
    if (provider == nullptr || module == nullptr) {
        return nullptr;
    }
    reinterpret_cast<void (*)(void*)>(GetProcAddress(module, "ForwardTo"))(provider);
    FreeLibrary(provider);
    return module;
}

__attribute__((noinline)) MSWindows::DebugHelp::ContextStackPtr WalkHere(MSWindows::DebugHelp& debugHelp)
{
    return debugHelp.CreateCallStack(100);
}

} // namespace

TEST(CallStackVariables, ProviderWithoutVariableFunctionsGivesFramesWithoutVariables)
{
    ASSERT_TRUE(MSWindows::DebugHelp::Instance());
    void* const module = LoadForwarding(FORWARDING_PROVIDER);
    ASSERT_NE(nullptr, module);
    MSWindows::DebugHelp debugHelp(module);
    const MSWindows::DebugHelp::ContextStackPtr stack = WalkHere(debugHelp);
    ASSERT_TRUE(stack);
    ASSERT_GE(stack->size(), 2u);
    EXPECT_EQ("{anonymous}::WalkHere", (*stack)[0].Get(Qor::Core::CodeContext::sFUNCTION));
    for (const Qor::Core::CodeContext& frame : *stack) {
        EXPECT_FALSE(frame.HasVariableInfo()) << frame.Get(Qor::Core::CodeContext::sFUNCTION);
    }
}

TEST(CallStackVariables, EachKeptFrameIsEnumeratedOnceItsContextIsSet)
{
    ASSERT_TRUE(MSWindows::DebugHelp::Instance());
    void* const module = LoadForwarding(RECORDING_PROVIDER);
    ASSERT_NE(nullptr, module);
    MSWindows::DebugHelp debugHelp(module);
    const VariableCalls& calls = *reinterpret_cast<VariableCalls* (*)()>(GetProcAddress(module, "RecordedVariableCalls"))();
    const VariableCalls before = calls;
    const MSWindows::DebugHelp::ContextStackPtr stack = WalkHere(debugHelp);
    ASSERT_TRUE(stack);
    ASSERT_GE(stack->size(), 2u);
    const int contexts = calls.setContexts - before.setContexts;
    EXPECT_EQ(static_cast<int>(stack->size()), contexts);
    EXPECT_EQ((contexts + 1) / 2, calls.enumerations - before.enumerations);
    EXPECT_EQ(before.malformedEnumerations, calls.malformedEnumerations);
    EXPECT_EQ(before.callbacksStopping, calls.callbacksStopping);
    std::set<DWORD64> offsets;
    for (int i = before.setContexts; i < calls.setContexts && i < 256; ++i) {
        EXPECT_NE(0u, calls.instructionOffsets[i]);
        offsets.insert(calls.instructionOffsets[i]);
    }
    EXPECT_EQ(static_cast<std::size_t>(contexts), offsets.size());
}
