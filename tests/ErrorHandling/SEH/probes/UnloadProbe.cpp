// UnloadProbe.cpp - the SIGSEGV action while the library is loaded and after dlclose, each compared
// with the one before it was loaded.
//
// Mode "unload <library> <initialize calls>": the library is not linked in, so that dlclose unloads it.
#include "TestSupport/ProbeMain.h"

#include <csignal>
#include <cstdio>
#include <dlfcn.h>
#include <fstream>
#include <string>

namespace {

struct sigaction ActionOfSegv()
{
    struct sigaction action = {};
    sigaction(SIGSEGV, nullptr, &action);
    return action;
}

const char* Compared(const struct sigaction& now, const struct sigaction& before)
{
    const bool same = (now.sa_flags & SA_SIGINFO) == (before.sa_flags & SA_SIGINFO) &&
                      reinterpret_cast<void*>(now.sa_sigaction) == reinterpret_cast<void*>(before.sa_sigaction);
    return same ? "same" : "changed";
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

int UnloadAfterInitialize(const std::vector<std::string>& arguments)
{
    if (arguments.size() != 2) {
        return TestSupport::kUnknownProbeMode;
    }
    const struct sigaction before = ActionOfSegv();
    void* library = dlopen(arguments[0].c_str(), RTLD_NOW | RTLD_LOCAL);
    auto initialize = library != nullptr ? reinterpret_cast<void (*)()>(dlsym(library, "InitializeQorCore")) : nullptr;
    if (initialize == nullptr) {
        std::printf("not loaded: %s\n", dlerror());
        return 3;
    }
    for (int i = std::stoi(arguments[1]); i > 0; --i) {
        initialize();
    }
    std::printf("loaded: %s\n", Compared(ActionOfSegv(), before));
    dlclose(library);
    std::printf("after: %s, mapped: %s\n", Compared(ActionOfSegv(), before), LibraryMapped(arguments[0]) ? "yes" : "no");
    return 0;
}

} // namespace

TestSupport::ProbeModes TestSupport::ProbeModeTable() { return {{"unload", UnloadAfterInitialize}}; }
