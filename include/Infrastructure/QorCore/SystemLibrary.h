// SystemLibrary.h - a dynamic library loaded at run time, and the error for a missing function.
#pragma once

#include "Infrastructure/QorCore/Error.h"
#include "Infrastructure/QorCore/PathName.h"

#include <boost/shared_ptr.hpp>

#include <string>

namespace Qor {
namespace Core {

// A function that a library was asked for does not exist in it.
QOR_ERROR_CLASS(NoSuchFunction, LogicError, AlertInfo::eERROR, "No function named %1% exists in %2%");

// A loaded library, held only through the pointer Load returns; destroying it unloads the
// library. Not locked: one object is used by one thread at a time.
class QORCORE_API SystemLibrary {
public:
    typedef void* HINSTANCE;

    // The library at `path` (a name without a directory is found by the system's search), its
    // symbols bound at once; an empty pointer when it cannot be loaded. Raises nothing.
    static boost::shared_ptr<SystemLibrary> Load(const PathName& path);
    ~SystemLibrary();

    // The real path of the file the library maps; empty when it cannot be read.
    const PathName& GetPathName() const { return m_path; }
    HINSTANCE const& GetModuleHandleA() { return m_module; }
    bool HasFunction(const std::string& name);
    // The export `name` as a function of type F. A missing one is null, or with raiseIfMissing
    // raises NoSuchFunction (under "Qor.Core.SystemLibrary", thrown) naming it and this library.
    template <class F> F GetFunction(const std::string& name, bool raiseIfMissing = true)
    {
        return reinterpret_cast<F>(GetFunctionImpl(name, raiseIfMissing));
    }

private:
    SystemLibrary(HINSTANCE module, const std::string& path);
    SystemLibrary(const SystemLibrary&);
    SystemLibrary& operator=(const SystemLibrary&);

    void* GetFunctionImpl(const std::string& name, bool raiseIfMissing);

    PathName m_path;
    HINSTANCE m_module;
};

} // namespace Core
} // namespace Qor
