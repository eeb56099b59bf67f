// SystemLibrary.cpp - loading a library and looking up its exports.
#include "Infrastructure/QorCore/SystemLibrary.h"

#include "Platform/DynamicLibrary.h"

namespace Qor {
namespace Core {

// Owns one loaded library for as long as the object lives: Load returns a null pointer when
// loading fails, and the destructor frees the module. The stored path is the one reported for the
// loaded module, not the argument. Function pointers obtained here must not be used after the
// object is gone.
boost::shared_ptr<SystemLibrary> SystemLibrary::Load(const PathName& path)
{
    const HINSTANCE module = Platform::LoadLibraryA(static_cast<const std::string&>(path).c_str());
    if (module == nullptr) {
        return boost::shared_ptr<SystemLibrary>();
    }
    return boost::shared_ptr<SystemLibrary>(new SystemLibrary(module, Platform::GetModuleFileNameA(module)));
}

SystemLibrary::SystemLibrary(HINSTANCE module, const std::string& path) : m_path(path, PathName::UNIX), m_module(module)
{
}

SystemLibrary::~SystemLibrary()
{
    if (m_module != nullptr) {
        Platform::FreeLibrary(m_module);
    }
}

bool SystemLibrary::HasFunction(const std::string& name) { return GetFunctionImpl(name, false) != nullptr; }

void* SystemLibrary::GetFunctionImpl(const std::string& name, bool raiseIfMissing)
{
    void* function = Platform::GetProcAddress(m_module, name.c_str());
    // HasFunction passes false and so gets a plain null for a missing export; otherwise the error
    // names both function and library.
    if (function == nullptr && raiseIfMissing) {
        NoSuchFunction(name, static_cast<const std::string&>(m_path)).RaiseError(QOR_CODE_CONTEXT(), "Qor.Core.SystemLibrary");
    }
    return function;
}

} // namespace Core
} // namespace Qor
