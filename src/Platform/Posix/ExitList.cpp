// ExitList.cpp - exit-list registration with the module's DSO handle.
//
// This is what glibc's atexit does inside a shared object; calling __cxa_atexit directly keeps
// the order with the static destructors also where a sanitizer intercepts atexit.
#include "Platform/ExitList.h"

extern "C" int __cxa_atexit(void (*function)(void*), void* argument, void* dso);
extern "C" void* __dso_handle;

namespace Qor {
namespace Platform {

namespace {

void CallHandler(void* handler) { reinterpret_cast<void (*)()>(handler)(); }

} // namespace

void RegisterModuleExitHandler(void (*handler)()) noexcept
{
    __cxa_atexit(&CallHandler, reinterpret_cast<void*>(handler), &__dso_handle);
}

} // namespace Platform
} // namespace Qor
