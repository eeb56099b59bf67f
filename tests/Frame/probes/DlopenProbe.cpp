// DlopenProbe.cpp - loads the library with dlopen, starts it and unloads it with dlclose.
#include "PrintDebugText.h"

#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc < 2) {
        return 2;
    }
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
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
    setSink(&PrintDebugText);
    initialize();
    std::printf("closing\n");
    dlclose(library);
    std::printf("closed\n");
    return 0;
}
