// DlopenProbe.cpp - loads the library with dlopen, starts it and unloads it with dlclose.
//
// Mode "load-and-unload <library>": the library is not linked in, so that dlclose unloads it.
#include "TestSupport/ProbeMain.h"

#include <cstdio>
#include <dlfcn.h>

namespace {

int LoadAndUnload(const std::vector<std::string>& arguments)
{
    if (arguments.empty()) {
        std::printf("no library given\n");
        return TestSupport::kUnknownProbeMode;
    }
    void* library = dlopen(arguments.front().c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        std::printf("dlopen failed: %s\n", dlerror());
        return 3;
    }
    using SetSink = void (*)(void (*)(const char*));
    auto setSink = reinterpret_cast<SetSink>(dlsym(library, "_ZN3Qor8Platform18SetDebugOutputSinkEPFvPKcE"));
    auto initialize = reinterpret_cast<void (*)()>(dlsym(library, "InitializeQorCore"));
    if (setSink == nullptr || initialize == nullptr) {
        std::printf("missing symbols\n");
        return 4;
    }
    setSink(&TestSupport::PrintDebugText);
    initialize();
    std::printf("closing\n");
    dlclose(library);
    std::printf("closed\n");
    return 0;
}

} // namespace

TestSupport::ProbeModes TestSupport::ProbeModeTable() { return {{"load-and-unload", LoadAndUnload}}; }
