// MicrosoftDebugHelp.cpp - finding, loading and initialising the debug-help provider.
#include "Infrastructure/QorCore/MicrosoftDebugHelp.h"

#include "ErrorHandling/DebugHelp/DebugHelpCandidates.h"
#include "ErrorHandling/DebugHelp/ShownFrames.h"
#include "Infrastructure/QorCore/Lock.h"
#include "Infrastructure/QorCore/LogManager.h"
#include "Infrastructure/QorCore/ModuleVersionInfo.h"
#include "Infrastructure/QorCore/PathName.h"
#include "Infrastructure/QorCore/ProcessFlags.h"
#include "Infrastructure/QorCore/System.h"
#include "Infrastructure/QorCore/UnhandledExceptionFilter.h"
#include "Platform/DebugHelpApi.h"
#include "Platform/DynamicLibrary.h"
#include "Platform/FaultHooks.h"
#include "Platform/LoadOrder.h"
#include "Platform/ProcessInfo.h"
#include "System/ProcessPath.h"
#include "Threads/UnboundedWait.h"

#include <atomic>

namespace MSWindows {

using namespace Qor::Core;
namespace Platform = Qor::Platform;

// Finds and loads the debug-help library, binds its functions by name and prepares the symbol
// handler for the current process. The first call of Instance does the work under the debug-help
// lock: it goes through the candidate files, loads the first that opens, creates a DebugHelp in
// the service slot, and publishes it once Initialize succeeds. Later calls only read the slot, so
// a failed attempt is not repeated. The DebugHelp owns the loaded module from its construction and
// frees it in its destructor.
const char* const kDebugHelpFileName = "libQorDebugHelp.so";
const char* const kDebugHelpLogName = "Microsoft.DebugHelp";

namespace {

// The debug-help lock, released with the library's statics after the unload handler, and whether
// loading was tried, which it guards. The instance itself lives in its ServiceSlot, which the
// unload handler withdraws; once loading is done, Instance reads the slot without the lock.
Mutex g_debugHelpLock QOR_INIT(LOCKS);
bool g_loadingTried = false;
std::atomic<bool> g_loadingDone{false};

using DebugHelpSlot = Platform::ServiceSlot<DebugHelp>;

// The pseudo-handle of the current process.
void* const kCurrentProcess = reinterpret_cast<void*>(-1);

// Asks System first and falls back to the folder of the executable when there is no System or it
// leaves the string empty. Callers append names directly, so the result has to end in a separator.
std::string ProcessFolder()
{
    std::string folder;
    if (System* system = System::Instance()) {
        system->GetProcessPath(folder);
    }
    return folder.empty() ? ProcessFolderOf(Platform::ExecutablePath()) : folder;
}

// Keeps the trailing slash: "/opt/qor/libx.so" has its last slash at 8, so nine characters remain,
// "/opt/qor/". Without a slash rfind gives npos, npos + 1 wraps to 0 and the result is empty,
// which DebugHelpCandidates takes as no folder.
std::string FolderOf(const std::string& path) { return path.substr(0, path.rfind('/') + 1); }

bool FileExists(const std::string& path) { return PathName(path, PathName::UNIX).Exists(); }

// Environment-supplied paths are ignored for set-user-id programs, as the dynamic loader does.
std::optional<std::string> TrustedVariable(const char* name)
{
    return Platform::IsSecureExecution() ? std::nullopt : Platform::GetEnvironmentVariableA(name);
}

void LogVersion(void* module)
{
    const boost::shared_ptr<ModuleVersionInfo> version = ModuleVersionInfo::Create(module);
    LogManager* logManager = LogManager::Instance();
    // Logging the version is optional: without version data or a log manager, or while unloading,
    // the library stays loaded and nothing is written.
    if (!version || logManager == nullptr || IsUnloading()) {
        return;
    }
    std::string path = "dbghelp.dll";
    std::string productVersion;
    version->Get(ModuleVersionInfo::sPATH_NAME, path);
    const boost::shared_ptr<Logger> logger = logManager->GetLogger(kDebugHelpLogName);
    if (logger && version->Get(ModuleVersionInfo::sPRODUCT_VERSION, productVersion)) {
        logger->WriteLog(QorLogInformational, "Loaded %s version %s", path.c_str(), productVersion.c_str());
    }
}

template <class F> void Find(void* module, F& function, const char* name)
{
    // The cast takes the signature from the field, so each field's type must match the export of
    // that name. Pointers are tested for null before use, as an older or partial library may lack
    // an export.
    function = reinterpret_cast<F>(Platform::GetProcAddress(module, name));
}

} // namespace

Mutex& DebugHelpLock() { return g_debugHelpLock; }

// Lists the files in the order they are tried. Names are appended to processFolder and
// libraryFolder without a separator, so both must end in one: "/opt/app/" gives
// "/opt/app/libQorDebugHelp.so". The existence test is a parameter, so the order can be worked out
// without touching the file system.
std::vector<std::string> DebugHelpCandidates(const std::string& processFolder, const std::optional<std::string>& programFiles,
                                             const std::string& libraryFolder,
                                             const std::function<bool(const std::string&)>& exists)
{
    std::vector<std::string> files;
    const auto consider = [&](const std::string& file) {
        if (exists(file)) {
            files.push_back(file);
        }
    };
    consider(processFolder + kDebugHelpFileName);
    // Only an absolute path is used; a relative one would depend on the current directory.
    if (programFiles && !programFiles->empty() && (*programFiles)[0] == '/') {
        consider(*programFiles + "/Debugging Tools for Windows/" + kDebugHelpFileName);
        consider(*programFiles + "/Debugging Tools for Windows 64-Bit/" + kDebugHelpFileName);
    }
    if (!libraryFolder.empty()) {
        consider(libraryFolder + kDebugHelpFileName);
    }
    // The bare name is added without an existence test, because the dynamic loader searches its
    // own path for it. The list is therefore never empty.
    files.push_back(kDebugHelpFileName);
    return files;
}

void* LoadDebugHelpDll()
{
    // The function's own address identifies the binary that contains this code, which may lie in
    // another folder than the executable.
    const std::string libraryFolder = FolderOf(Platform::ModulePathOfAddress(reinterpret_cast<const void*>(&LoadDebugHelpDll)));
    void* module = nullptr;
    for (const std::string& file :
         DebugHelpCandidates(ProcessFolder(), TrustedVariable("ProgramFiles"), libraryFolder, FileExists)) {
        // A file that exists but cannot be loaded does not end the search; the next candidate is
        // tried.
        if ((module = Platform::LoadLibraryA(file.c_str())) != nullptr) {
            break;
        }
    }
    if (module == nullptr) {
        DebugHelp::LoadFailed().RaiseWarning(QOR_CODE_CONTEXT(), kDebugHelpLogName);
        return nullptr;
    }
    // Reached only with a loaded module, so a failed load leaves the process's exception filter as
    // it was.
    Platform::SetUnhandledExceptionFilter(&QorUnhandledExceptionFilter);
    LogVersion(module);
    return module;
}

DebugHelp::DebugHelp(void* module)
    : m_functions(new Platform::DebugHelpFunctions()), m_module(module), m_process(kCurrentProcess),
      m_skipMFCFrames(true), m_skipFramesWithoutModule(true), m_symbolsInitialized(false),
      m_shownFrames(new ShownFrames)
{
    Platform::DebugHelpFunctions& f = *m_functions;
    Find(module, f.SymCleanup, "SymCleanup");
    Find(module, f.SymFunctionTableAccess64, "SymFunctionTableAccess64");
    Find(module, f.SymGetLineFromAddr64, "SymGetLineFromAddr64");
    Find(module, f.SymGetModuleBase64, "SymGetModuleBase64");
    Find(module, f.SymGetModuleInfo64, "SymGetModuleInfo64");
    Find(module, f.SymGetSymFromAddr64, "SymGetSymFromAddr64");
    Find(module, f.SymInitialize, "SymInitialize");
    Find(module, f.SymSetOptions, "SymSetOptions");
    Find(module, f.StackWalk64, "StackWalk64");
    Find(module, f.SymSetContext, "SymSetContext");
    Find(module, f.SymEnumSymbols, "SymEnumSymbols");
    Find(module, f.SymGetTypeInfo, "SymGetTypeInfo");
    Find(module, f.MiniDumpWriteDump, "MiniDumpWriteDump");
    // The files of the capture and of the error machinery; then, as this platform's counterparts of
    // the C run-time's start-up files, those of the C library's start-up and thread entry.
    m_hiddenFiles = {"afxmem.cpp", "dbgheap.c", "new.cpp", "microsoftdebughelp.h", "microsoftdebughelp.cpp",
                     "microsoftsehadapter.h", "microsoftsehadapter.cpp", "error.cpp", "error.h", "alertinfo.h",
                     "alertinfo.cpp", "alertmanager.h", "alertmanager.cpp", "callstack.h", "callstack.cpp",
                     "shared_ptr.hpp", "appmodul.cpp", "crtexe.c", "capturecontext.h",
                     "alertmanagerhandlers.cpp", "alertrecords.cpp", "currenterrors.cpp", "alertlistener.cpp",
                     "notificationsupport.cpp", "upwardcalls.h", "alertservicesprovider.cpp",
                     "libc-start.c", "libc_start_call_main.h", "pthread_create.c", "clone3.S", "clone.S"};
    m_mfcModules = {"mfc71", "mfc71d", "mfc71u", "mfc71ud", "mfc40", "mfc40u",
                    "mfc40d", "mfc40ud", "mfc42", "mfc42u", "mfc42d", "mfc42ud"};
}

DebugHelp::~DebugHelp()
{
    // Cleanup must come before FreeLibrary, since SymCleanup points into the module. It is skipped
    // when Initialize never succeeded, as there is then no symbol session to end.
    if (m_symbolsInitialized && m_functions->SymCleanup != nullptr) {
        m_functions->SymCleanup(m_process);
        m_symbolsInitialized = false;
    }
    if (m_module != nullptr) {
        Platform::FreeLibrary(m_module);
        m_module = nullptr;
    }
}

namespace {

// A provider whose symbols cannot be initialised is withdrawn unpublished, which unloads it.
void LoadInstance()
{
    if (void* module = LoadDebugHelpDll()) {
        DebugHelp* const instance = DebugHelpSlot::Create(module);
        if (instance != nullptr && instance->Initialize()) {
            DebugHelpSlot::Publish();
        } else {
            DebugHelpSlot::Withdraw();
        }
    }
}

} // namespace

// Leaves the loading flags alone: once an attempt has completed, Instance finds the slot empty
// after this and does not load again.
void WithdrawDebugHelp() noexcept { DebugHelpSlot::Withdraw(); }

// The pointer handed out owns nothing (an alias of an empty owner): the slot keeps the instance.
boost::shared_ptr<DebugHelp> DebugHelp::Instance()
{
    if (!g_loadingDone.load()) {
        Lock lock(DebugHelpLock(), UnboundedWait());
        // Tested again under the lock: a thread that waited here while another one loaded must not
        // load a second time.
        if (!g_loadingTried) {
            // Set before the attempt, while g_loadingDone follows it. If LoadInstance throws,
            // later calls still take the lock but skip the loading and return what the slot holds.
            g_loadingTried = true;
            LoadInstance();
            g_loadingDone.store(true);
        }
    }
    return boost::shared_ptr<DebugHelp>(boost::shared_ptr<DebugHelp>(), DebugHelpSlot::Get());
}

bool DebugHelp::Initialize()
{
    const DebugHelpCall call(this);
    if (!call) {
        return false;
    }
    m_symbolsInitialized = false;
    const Platform::DebugHelpFunctions& f = *m_functions;
    if (f.SymSetOptions != nullptr && f.SymInitialize != nullptr && f.SymCleanup != nullptr) {
        // Ends any earlier symbol session of this process handle, so that SymInitialize starts
        // afresh.
        f.SymCleanup(m_process);
        // The options precede SymInitialize because that call already enumerates the loaded
        // modules; with deferred loads their symbols are read only when first needed.
        f.SymSetOptions(Platform::kSYMOPT_UNDNAME | Platform::kSYMOPT_DEFERRED_LOADS | Platform::kSYMOPT_LOAD_LINES);
        // The path is a temporary string that lives until the call returns. The last argument asks
        // for the modules already loaded in the process to be registered.
        if (f.SymInitialize(m_process, BuildSymbolSearchPath().c_str(), Platform::kTRUE)) {
            m_symbolsInitialized = true;
        } else {
            SymInitFailed().RaiseWarning(QOR_CODE_CONTEXT(), kDebugHelpLogName);
        }
        return m_symbolsInitialized;
    }
    if (f.SymSetOptions == nullptr) {
        FunctionNotFound("SymSetOptions").RaiseWarning(QOR_CODE_CONTEXT(), kDebugHelpLogName);
    }
    if (f.SymInitialize == nullptr) {
        FunctionNotFound("SymInitialize").RaiseWarning(QOR_CODE_CONTEXT(), kDebugHelpLogName);
    }
    return m_symbolsInitialized;
}

std::string DebugHelp::BuildSymbolSearchPath()
{
    const DebugHelpCall call(this);
    if (!call) {
        return std::string();
    }
    const std::string folder = ProcessFolder();
    // Entries are separated by semicolons. For the folder "/opt/app/" the path starts as
    // "/opt/app/Symbols;/opt/app/;/opt/app/Packages;." and each variable that is set appends ";"
    // and its value, so the program's own folders are searched first.
    std::string path = folder + "Symbols;" + folder + ";" + folder + "Packages;.";
    for (const char* name : {"_NT_SYMBOL_PATH", "_NT_ALTERNATE_SYMBOL_PATH"}) {
        if (const std::optional<std::string> value = TrustedVariable(name)) {
            path += ";" + *value;
        }
    }
    if (const std::optional<std::string> root = TrustedVariable("SYSTEMROOT")) {
        path += ";" + *root + ";" + *root + "/system32";
    }
    return path;
}

} // namespace MSWindows
