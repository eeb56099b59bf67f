// DynamicLibrary.cpp - dlopen, dlsym, dladdr and realpath behind the library stand-ins.
#include "Platform/DynamicLibrary.h"

#include <climits>
#include <cstdlib>
#include <dlfcn.h>
#include <link.h>
#include <sys/auxv.h>

#include "Platform/ProcessInfo.h"

namespace Qor {
namespace Platform {

HMODULE LoadLibraryA(const char* path) { return ::dlopen(path, RTLD_NOW | RTLD_LOCAL); }

void* GetProcAddress(HMODULE module, const char* name)
{
    if (module == nullptr) {
        return nullptr;
    }
    ::dlerror();
    return ::dlsym(module, name);
}

BOOL FreeLibrary(HMODULE module) { return module != nullptr && ::dlclose(module) == 0 ? kTRUE : kFALSE; }

std::string RealPath(const std::string& path)
{
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (resolved == nullptr) {
        return path;
    }
    std::string result(resolved);
    std::free(resolved);
    return result;
}

namespace {

// The file of a dlopen handle; the executable's own link map entry has an empty name.
std::string LinkMapPath(HMODULE module)
{
    struct link_map* map = nullptr;
    if (::dlinfo(module, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr) {
        return std::string();
    }
    if (map->l_name == nullptr || map->l_name[0] == '\0') {
        return ExecutablePath();
    }
    return RealPath(map->l_name);
}

// The executable's own objects report its invocation name, which need not be a path.
std::string MappedFileName(const Dl_info& info)
{
    return info.dli_fname[0] == '/' ? RealPath(info.dli_fname) : ExecutablePath();
}

} // namespace

std::string ModulePathOfAddress(const void* address)
{
    Dl_info info = {};
    if (::dladdr(address, &info) == 0 || info.dli_fname == nullptr) {
        return std::string();
    }
    return MappedFileName(info);
}

std::string GetModuleFileNameA(HMODULE module)
{
    if (module == nullptr) {
        return ExecutablePath();
    }
    Dl_info info = {};
    if (::dladdr(module, &info) != 0 && info.dli_fbase == module && info.dli_fname != nullptr) {
        return MappedFileName(info);
    }
    return LinkMapPath(module);
}

std::optional<std::string> GetEnvironmentVariableA(const char* name)
{
    const char* value = std::getenv(name);
    if (value == nullptr) {
        return std::nullopt;
    }
    return std::string(value);
}

bool IsSecureExecution() noexcept { return ::getauxval(AT_SECURE) != 0; }

} // namespace Platform
} // namespace Qor
