// UnloadProbe.cpp - the SIGSEGV action before the library is loaded, while it is, and after dlclose.
//
// Mode "unload <library> <initialize calls>": the library is not linked in, so that dlclose unloads it.
#include "TestSupport/ProbeMain.h"

#include <csignal>
#include <cstdio>
#include <dlfcn.h>
#include <fstream>
#include <string>

namespace {

const char* ActionOfSegv()
{
    struct sigaction action = {};
    sigaction(SIGSEGV, nullptr, &action);
    if ((action.sa_flags & SA_SIGINFO) != 0) {
        return "handler";
    }
    return action.sa_handler == SIG_DFL ? "default" : "other";
}

bool LibraryMapped(const std::string& path)
{
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        if (line.find(path) != std::string::npos) {
            return true;
        }
    }
    return false;
}

int Unload(const std::vector<std::string>& arguments)
{
    if (arguments.size() != 2) {
        return TestSupport::kUnknownProbeMode;
    }
    std::printf("before: %s\n", ActionOfSegv());
    void* library = dlopen(arguments[0].c_str(), RTLD_NOW | RTLD_LOCAL);
    auto initialize = library != nullptr ? reinterpret_cast<void (*)()>(dlsym(library, "InitializeQorCore")) : nullptr;
    if (initialize == nullptr) {
        std::printf("not loaded: %s\n", dlerror());
        return 3;
    }
    for (int i = std::stoi(arguments[1]); i > 0; --i) {
        initialize();
    }
    std::printf("loaded: %s\n", ActionOfSegv());
    dlclose(library);
    std::printf("after: %s, mapped: %s\n", ActionOfSegv(), LibraryMapped(arguments[0]) ? "yes" : "no");
    return 0;
}

} // namespace

TestSupport::ProbeModes TestSupport::ProbeModeTable() { return {{"unload", Unload}}; }
