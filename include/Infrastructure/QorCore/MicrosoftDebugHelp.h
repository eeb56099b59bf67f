// MicrosoftDebugHelp.h - the loaded debug-help provider: call stacks, symbols and minidumps.
#pragma once

#include "Infrastructure/QorCore/AlertInfo.h"
#include "Infrastructure/QorCore/DumpPolicy.h"
#include "Infrastructure/QorCore/SystemProcesses.h"
#include "Infrastructure/QorCore/Warning.h"

#include <boost/shared_ptr.hpp>

#include <memory>
#include <set>
#include <string>

namespace Qor {
namespace Platform {
struct CONTEXT;
struct EXCEPTION_POINTERS;
struct IMAGEHLP_LINE64;
struct DebugHelpFunctions;
struct MINIDUMP_CALLBACK_INPUT;
struct MINIDUMP_CALLBACK_OUTPUT;
} // namespace Platform
namespace Core {
class PathName;
} // namespace Core
} // namespace Qor

namespace MSWindows {

class ShownFrames;
struct ShownFrame;
class SymbolEnumContext;

typedef Qor::Platform::EXCEPTION_POINTERS EXCEPTION_POINTERS;
typedef Qor::Platform::IMAGEHLP_LINE64 IMAGEHLP_LINE64;
typedef Qor::Platform::MINIDUMP_CALLBACK_INPUT MINIDUMP_CALLBACK_INPUT;
typedef Qor::Platform::MINIDUMP_CALLBACK_OUTPUT MINIDUMP_CALLBACK_OUTPUT;

// The one owner of the loaded debug-help provider (libQorDebugHelp.so, standing in for
// dbghelp.dll), shared through Instance. Every call into the provider runs under the process-wide
// debug-help lock, a re-entrant Mutex. Its warnings are raised under "Microsoft.DebugHelp".
class QORCORE_API DebugHelp {
public:
    typedef Qor::Core::AlertInfo::ContextStack ContextStack;
    typedef Qor::Core::AlertInfo::ContextStackPtr ContextStackPtr;

    QOR_WARNING_CLASS(LoadFailed, "Failed to load dbghelp.dll, call stack and minidumps unavailable");
    QOR_WARNING_CLASS(FunctionNotFound, "Failed to find %1% in the loaded dbghelp.dll");
    QOR_WARNING_CLASS(SymInitFailed, "Failed to initialize symbols with SymInitialize, symbols unavailable");
    QOR_WARNING_CLASS(Unavailable, "No dbghelp.dll available to generate %1%");
    QOR_WARNING_CLASS(CreateMiniDumpFileFailed,
                      "Failed to create minidump file named:\n\n%1%\n\nwith the following error:\n\n%2%");

    // Keeps the module, looks up the provider's functions and fills the frame filters.
    explicit DebugHelp(void* module);
    // Cleans the symbols up when they were initialised, then unloads the module.
    virtual ~DebugHelp();

    // The shared instance; null when the provider cannot be loaded or its symbols initialised, and
    // once the library's unload has begun. Loading is tried once per process. The pointer does not
    // own the instance, which the library keeps until its unload: a call made on it after the unload
    // began gives its empty answer (no call stack, no dump).
    static boost::shared_ptr<DebugHelp> Instance();

    // Sets the symbol handler up for this process; whether the symbols are initialised.
    bool Initialize();
    // The process folder's "Symbols", itself and "Packages", then "."; then, unless the process
    // runs in secure-execution mode, the values of _NT_SYMBOL_PATH, _NT_ALTERNATE_SYMBOL_PATH and
    // SYSTEMROOT (with its "/system32"), each when set; ";" separates the entries.
    std::string BuildSymbolSearchPath();

    // The call stack from a stored context, innermost frame first, at most maxDepth + 1 frames:
    // frames without line information, from hidden files or without a module are left out. Null,
    // after a FunctionNotFound warning, when the provider cannot walk.
    ContextStackPtr CreateCallStack(EXCEPTION_POINTERS& pointers, int maxDepth);
    // The same for the calling thread, from the registers of this call itself.
    ContextStackPtr CreateCallStack(int maxDepth);
    // False for a record without a file name or whose file name and extension, in any letter
    // case, is a file of the capture or of the error machinery.
    bool IsSourceFileShown(const IMAGEHLP_LINE64& line) const;

    // Writes a minidump of the process to `file` through the provider, with the exception of
    // `pointers` on the calling thread and the dump type and callback the policy selects (small:
    // 0x50 and the callback, medium: 0x1A25 and the callback, full: 0x1826, others: 0). A new file
    // replaces an existing one. A provider without a dump writer gives the FunctionNotFound warning
    // for "MiniDumpWriteDump", a file that cannot be made CreateMiniDumpFileFailed; the writer's
    // own result is not examined.
    void CreateMiniDump(Qor::Core::PathName& file, EXCEPTION_POINTERS& pointers, Qor::Core::EDumpPolicy policy);

private:
    // Takes its type-query function and process handle from the instance.
    friend class SymbolEnumContext;

    DebugHelp(const DebugHelp&);
    DebugHelp& operator=(const DebugHelp&);
    bool RequireWalkFunctions() const;
    void AddFrame(std::uint64_t pc, const Qor::Core::CodeContext& blank, ContextStack& frames);
    ShownFrame ReadFrame(std::uint64_t pc) const;

    std::unique_ptr<Qor::Platform::DebugHelpFunctions> m_functions;
    void* m_module;
    void* m_process;
    std::set<std::string, Qor::Core::CaseInsensitiveLess> m_hiddenFiles;
    std::set<std::string, Qor::Core::CaseInsensitiveLess> m_mfcModules;
    bool m_skipMFCFrames;
    bool m_skipFramesWithoutModule;
    bool m_symbolsInitialized;
    // What the walks found at each address, so that a walk from a known place reads nothing again.
    std::unique_ptr<ShownFrames> m_shownFrames;
};

// The dump writer's callback; `param` carries the dump policy. For a module under the small
// policy whose write flags lack "referenced by memory" it clears "write module"; true for the
// callback types 0 to 4, false for any other or for a null input or output.
QORCORE_API int MiniDumpCallback(void* param, const MINIDUMP_CALLBACK_INPUT* input, MINIDUMP_CALLBACK_OUTPUT* output);

// Finds and loads the provider (see DebugHelpCandidates); null, after the LoadFailed warning,
// when none loads. A loaded one installs the unhandled-exception filter and logs its version.
QORCORE_API void* LoadDebugHelpDll();

} // namespace MSWindows
