// ModulePin.cpp - pins the library with RTLD_NODELETE on itself.
#include "Platform/ModulePin.h"

#include "Infrastructure/QorCore/ProcessFlags.h"

#include <dlfcn.h>

namespace Qor {
namespace Platform {

// Once the unload has begun the library is being finalised (the unload handler runs inside
// dlclose's finalisation too), and a dlopen of it then would initialise it again.
void PinLibraryInMemory() noexcept
{
    if (Core::IsUnloading()) {
        return;
    }
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&PinLibraryInMemory), &info) != 0 && info.dli_fname != nullptr) {
        // The handle is kept: the reference it holds is part of the pin.
        dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
    }
}

} // namespace Platform
} // namespace Qor
