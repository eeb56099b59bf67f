// UnitTestProcess - the child program of the library's cross-process self-tests.
//
//   UnitTestProcess -t ProcessMutex -p1 NAME
//     exits 0 when the process mutex NAME is held elsewhere, 1 when it was free (it is released
//     again at once). Any other command line exits 2 with the usage on standard error.
#include "Infrastructure/QorCore/Library.h"
#include "Infrastructure/QorCore/ProcessMutex.h"

#include <iostream>
#include <string>

namespace {

int ProbeProcessMutex(const std::string& name)
{
    Qor::Core::ProcessMutex mutex(name);
    if (!mutex.TryLock(Qor::Core::Elapse(0))) {
        return 0;
    }
    mutex.Unlock();
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    const bool processMutex = argc == 5 && std::string(argv[1]) == "-t" && std::string(argv[2]) == "ProcessMutex" &&
                              std::string(argv[3]) == "-p1";
    if (!processMutex) {
        std::cerr << "usage: UnitTestProcess -t ProcessMutex -p1 NAME\n";
        return 2;
    }
    InitializeQorCore();
    const int status = ProbeProcessMutex(argv[4]);
    ShutdownQorCore();
    return status;
}
