// CheckCallStack.cpp - prints the loaded debug-help provider and the call stack of a raised error.
#include "SelfTest.h"

#include "Infrastructure/QorCore/Error.h"
#include "Infrastructure/QorCore/MicrosoftDebugHelp.h"
#include "Infrastructure/QorCore/ModuleVersionInfo.h"
#include "Infrastructure/QorCore/SystemProcesses.h"


namespace {

// The provider's file as this process maps it, or empty.
std::string LoadedProvider()
{
    // The lookup goes by the file name as mapped into this process, so it finds the provider only
    // once it has been loaded.
    const Qor::Core::SystemProcesses processes;
    const Qor::Core::SystemProcesses::ModuleInfo* module = processes.GetModuleInfo("libQorDebugHelp.so");
    // An unknown module and a module without a mapped instance both give the empty string. With
    // several instances, the first in the container's order is used.
    return module == nullptr || module->GetInstances().empty() ? std::string() : *module->GetInstances().begin();
}

// Inlining would fold this body into RaisedCallStack and remove the frame that CheckCallStack
// expects at the front of the stack. The function's name is also compared as text there, so a
// rename must be made in both places.
__attribute__((noinline)) void RaiseForTheCallStack()
{
    Qor::Core::InvalidParameter("selftest", 1).RaiseError(QOR_CODE_CONTEXT(), "Qor.SelfTest");
}

Qor::Core::AlertInfo::ContextStackPtr RaisedCallStack()
{
    try {
        RaiseForTheCallStack();
    } catch (const Qor::Core::Error& error) {
        return error.GetCallStack();
    }
    // Reached only if the raise returns without throwing. The null pointer makes the caller's test
    // of frames fail before anything is dereferenced.
    return Qor::Core::AlertInfo::ContextStackPtr();
}

} // namespace

QOR_SELFTEST_CHECK(CheckCallStack, "Call stacks", 15)
{
    if (!SelfTest::Expect(out, static_cast<bool>(MSWindows::DebugHelp::Instance()), "the debug-help provider is loaded")) {
        return false;
    }
    const std::string provider = LoadedProvider();
    const auto version = Qor::Core::ModuleVersionInfo::Create(provider);
    std::string productVersion;
    // The null test comes first, so a provider without version data leaves productVersion empty
    // and versioned false. The line below still prints what was found.
    const bool versioned = version && version->Get(Qor::Core::ModuleVersionInfo::sPRODUCT_VERSION, productVersion);
    out << "  provider    " << provider << " version " << productVersion << '\n';
    bool ok = SelfTest::Expect(out, versioned, "the provider carries its version");
    const Qor::Core::AlertInfo::ContextStackPtr frames = RaisedCallStack();
    // Leaving here protects the loop and the front() call below, which need a non-null, non-empty
    // stack.
    if (!SelfTest::Expect(out, frames && !frames->empty(), "a raised error carries its call stack")) {
        return false;
    }
    for (const Qor::Core::CodeContext& frame : *frames) {
        out << "    " << frame.Get("FunctionName") << "  " << frame.Get("File") << ':' << frame.Get("Line") << "  "
            << frame.Get("Module") << '\n';
    }
    // The frames run from the innermost outwards, so front() must be the function that raised.
    ok &= SelfTest::Expect(out, frames->front().Get("FunctionName") == "{anonymous}::RaiseForTheCallStack",
                           "the raising function is the innermost frame");
    return ok;
}
