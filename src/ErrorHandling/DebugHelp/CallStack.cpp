// CallStack.cpp - call stacks walked through the debug-help provider.
#include "ErrorHandling/DebugHelp/CallStack.h"

#include "ErrorHandling/DebugHelp/DebugHelpCandidates.h"
#include "ErrorHandling/DebugHelp/DebugSymbol.h"
#include "ErrorHandling/DebugHelp/ShownFrames.h"
#include "Infrastructure/QorCore/Lock.h"
#include "Infrastructure/QorCore/MicrosoftDebugHelp.h"
#include "Infrastructure/QorCore/PathName.h"
#include "Platform/CaptureContext.h"
#include "Platform/DebugHelpApi.h"
#include "Platform/FaultHooks.h"
#include "Platform/LoadOrder.h"
#include "Platform/UpwardCalls.h"
#include "Threads/UnboundedWait.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace MSWindows {

using namespace Qor::Core;
namespace Platform = Qor::Platform;

namespace {

constexpr Platform::DWORD kMaxSymbolName = 1024;
const char* const kModuleKey = "Module";
constexpr int kReservedFrames = 32;

// The symbol record with room for its longest name.
struct SymbolBuffer {
    Platform::IMAGEHLP_SYMBOL64 symbol;
    char name[kMaxSymbolName];
};

void SetFlat(Platform::ADDRESS64& address, Platform::DWORD64 offset)
{
    address.Offset = offset;
    address.Mode = Platform::AddrModeFlat;
}

// The symbol's undecorated name, else the fallback from the module or its base.
std::string FunctionNameOf(const Platform::DebugHelpFunctions& f, void* process, std::uint64_t pc, const std::string& module,
                           std::uint64_t base)
{
    SymbolBuffer symbol = {};
    symbol.symbol.SizeOfStruct = sizeof symbol;
    symbol.symbol.MaxNameLength = kMaxSymbolName;
    Platform::DWORD64 displacement = 0;
    if (f.SymGetSymFromAddr64 != nullptr && f.SymGetSymFromAddr64(process, pc, &displacement, &symbol.symbol)) {
        return symbol.symbol.Name;
    }
    return FallbackFunctionName(module, base, pc - base);
}

bool HasVariableFunctions(const Platform::DebugHelpFunctions& f)
{
    return f.SymSetContext != nullptr && f.SymEnumSymbols != nullptr && f.SymGetTypeInfo != nullptr;
}

// Sets the frame's variables on its code context: arrays expanded, three names deep.
void CollectVariables(const Platform::DebugHelpFunctions& f, void* process, const Platform::STACKFRAME64& frame,
                      const Platform::CONTEXT& registers, std::string& lastThisType, CodeContext& codeContext)
{
    Platform::IMAGEHLP_STACK_FRAME stackFrame = {};
    stackFrame.InstructionOffset = frame.AddrPC.Offset;
    stackFrame.FrameOffset = frame.AddrFrame.Offset;
    stackFrame.StackOffset = frame.AddrStack.Offset;
    if (!f.SymSetContext(process, &stackFrame, nullptr)) {
        return;
    }
    SymbolEnumContext symbols(frame, registers, lastThisType, codeContext, true, 3);
    f.SymEnumSymbols(process, 0, nullptr, &EnumerateSymbolCallback, &symbols);
}

// Errors take their call stacks from the loaded instance.
class CallStackProvider final : public Platform::CallStackSource {
public:
    AlertInfo::ContextStackPtr Capture(int maxDepth) override
    {
        const boost::shared_ptr<DebugHelp> debugHelp = DebugHelp::Instance();
        return debugHelp ? debugHelp->CreateCallStack(maxDepth) : AlertInfo::ContextStackPtr();
    }
};

QOR_INIT_FUNCTION(HOOKS) void PublishCallStackSource()
{
    Platform::PublishProvider<Platform::CallStackSource, CallStackProvider>();
}

} // namespace

std::string FallbackFunctionName(const std::string& module, std::uint64_t base, std::uint64_t offset)
{
    if (!module.empty()) {
        return module + "+" + std::to_string(offset);
    }
    if (base == 0) {
        return std::string();
    }
    char text[48];
    std::snprintf(text, sizeof text, "0x%llx+%llx", static_cast<unsigned long long>(base),
                  static_cast<unsigned long long>(offset));
    return text;
}

bool DebugHelp::IsSourceFileShown(const IMAGEHLP_LINE64& line) const
{
    const DebugHelpCall call(this);
    if (!call || line.FileName == nullptr || line.FileName[0] == '\0') {
        return false;
    }
    return m_hiddenFiles.count(PathName(line.FileName, PathName::NT).GetLeafAndExt()) == 0;
}

bool DebugHelp::RequireWalkFunctions() const
{
    const char* missing = m_functions->StackWalk64 == nullptr                ? "StackWalk64"
                          : m_functions->SymFunctionTableAccess64 == nullptr ? "SymFunctionTableAccess64"
                          : m_functions->SymGetModuleBase64 == nullptr       ? "SymGetModuleBase64"
                                                                             : nullptr;
    if (missing != nullptr) {
        FunctionNotFound(missing).RaiseWarning(QOR_CODE_CONTEXT(), kDebugHelpLogName);
    }
    return missing == nullptr;
}

// What the frame at `pc` shows, asked of the provider: nothing without a line, from a hidden file
// or an MFC module, or without module information.
ShownFrame DebugHelp::ReadFrame(std::uint64_t pc) const
{
    const Platform::DebugHelpFunctions& f = *m_functions;
    ShownFrame frame;
    Platform::IMAGEHLP_LINE64 line = {};
    line.SizeOfStruct = sizeof line;
    Platform::DWORD lineDisplacement = 0;
    if (f.SymGetLineFromAddr64 == nullptr || !f.SymGetLineFromAddr64(m_process, pc, &lineDisplacement, &line) ||
        !IsSourceFileShown(line)) {
        return frame;
    }
    Platform::IMAGEHLP_MODULE64 module = {};
    module.SizeOfStruct = sizeof module;
    std::uint64_t base = 0;
    if (f.SymGetModuleInfo64 != nullptr && f.SymGetModuleInfo64(m_process, pc, &module)) {
        base = module.BaseOfImage;
        frame.module = module.ModuleName;
        if (m_skipMFCFrames && m_mfcModules.count(frame.module) != 0) {
            return frame;
        }
    } else if (m_skipFramesWithoutModule) {
        return frame;
    } else {
        base = f.SymGetModuleBase64 != nullptr ? f.SymGetModuleBase64(m_process, pc) : 0;
    }
    frame.shown = true;
    frame.file = line.FileName;
    frame.line = std::to_string(line.LineNumber);
    frame.function = FunctionNameOf(f, m_process, pc, frame.module, base);
    return frame;
}

// Appends the frame at `pc` when it is shown; an address met before is not asked about again.
void DebugHelp::AddFrame(std::uint64_t pc, const CodeContext& blank, ContextStack& frames)
{
    const ShownFrame* const known = m_shownFrames->Find(pc);
    const ShownFrame& frame = known != nullptr ? *known : m_shownFrames->Keep(pc, ReadFrame(pc));
    if (!frame.shown) {
        return;
    }
    // The items are set as texts directly: streaming each one costs more than the whole lookup.
    FieldMap items = blank.GetContextInfo();
    items[CodeContext::sFILE] = frame.file;
    items[CodeContext::sLINE] = frame.line;
    if (!frame.module.empty()) {
        items[kModuleKey] = frame.module;
    }
    if (!frame.function.empty()) {
        items[CodeContext::sFUNCTION] = frame.function;
    }
    frames.emplace_back(std::move(items), FieldMap(blank.GetVariables()));
}

DebugHelp::ContextStackPtr DebugHelp::CreateCallStack(EXCEPTION_POINTERS& pointers, int maxDepth)
{
    // Every frame starts as a default code context; the facts it carries are the same for all
    // frames of one walk, so they are read once.
    const DebugHelpCall call(this);
    if (!call) {
        return ContextStackPtr();
    }
    const CodeContext blank;
    Lock lock(DebugHelpLock(), UnboundedWait());
    if (!RequireWalkFunctions()) {
        return ContextStackPtr();
    }
    m_shownFrames->Revalidate();
    Platform::CONTEXT context = *pointers.ContextRecord;
    Platform::STACKFRAME64 frame = {};
    SetFlat(frame.AddrPC, context.Rip);
    SetFlat(frame.AddrFrame, context.Rsp);
    SetFlat(frame.AddrStack, context.Rsp);
    ContextStackPtr frames(new ContextStack);
    // Room for the usual depth; a deeper stack moves the code contexts as the vector grows.
    frames->reserve(maxDepth < 0 ? 0 : static_cast<std::size_t>(std::min(maxDepth, kReservedFrames - 1)) + 1);
    // A fault inside the provider during the walk is not turned into a library error.
    const Platform::TranslatorSwitch noTranslator(nullptr);
    // The frame addresses met, to end a walk that comes round again.
    std::vector<Platform::DWORD64> frameAddresses;
    frameAddresses.reserve(kReservedFrames);
    const Platform::DebugHelpFunctions& f = *m_functions;
    const bool collectVariables = HasVariableFunctions(f);
    // The type of the last `this` shown, so that successive frames of one class show it once.
    std::string lastThisType;
    while (static_cast<int>(frames->size()) <= maxDepth) {
        if (!f.StackWalk64(Platform::kIMAGE_FILE_MACHINE_AMD64, m_process, nullptr, &frame, &context, nullptr,
                           f.SymFunctionTableAccess64, f.SymGetModuleBase64, nullptr) ||
            frame.AddrFrame.Offset == 0 ||
            std::find(frameAddresses.begin(), frameAddresses.end(), frame.AddrFrame.Offset) != frameAddresses.end()) {
            break;
        }
        frameAddresses.push_back(frame.AddrFrame.Offset);
        const std::size_t kept = frames->size();
        AddFrame(frame.AddrPC.Offset, blank, *frames);
        if (collectVariables && frames->size() > kept) {
            CollectVariables(f, m_process, frame, context, lastThisType, frames->back());
        }
    }
    return frames;
}

__attribute__((noinline)) DebugHelp::ContextStackPtr DebugHelp::CreateCallStack(int maxDepth)
{
    const DebugHelpCall call(this);
    if (!call) {
        return ContextStackPtr();
    }
    Lock lock(DebugHelpLock(), UnboundedWait());
    Platform::CONTEXT context;
    std::memset(&context, 0, sizeof context);
    context.ContextFlags = Platform::kCONTEXT_FULL;
    Platform::RtlCaptureContext(&context);
    Platform::EXCEPTION_RECORD record;
    std::memset(&record, 0, sizeof record);
    record.ExceptionAddress = reinterpret_cast<void*>(context.Rip);
    Platform::EXCEPTION_POINTERS pointers = {&record, &context};
    return CreateCallStack(pointers, maxDepth);
}

} // namespace MSWindows
