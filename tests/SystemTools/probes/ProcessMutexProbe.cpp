// ProcessMutexProbe.cpp - a second process for the process mutex tests: it holds the mutex, ends
// while holding it, opens it at the same moment as its siblings, or dies while setting it up.
#include "Infrastructure/QorCore/Library.h"
#include "Infrastructure/QorCore/ProcessMutex.h"
#include "Platform/NamedMutex.h"
#include "Platform/Posix/NamedMutexSegment.h"
#include "TestSupport/ProbeMain.h"
#include "TestSupport/Watchdog.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

using namespace Qor::Core;

namespace {

constexpr int kNotTaken = 3;
constexpr std::chrono::minutes kWaitLimit{2};

bool AppearsWithin(const std::filesystem::path& file)
{
    return TestSupport::BecomesTrue([&file] { return std::filesystem::exists(file); }, kWaitLimit);
}

void Touch(const std::filesystem::path& file) { std::fclose(std::fopen(file.c_str(), "w")); }

// hold NAME DIR: takes the mutex, creates DIR/locked, and releases it once DIR/release exists.
int Hold(const std::vector<std::string>& arguments)
{
    InitializeQorCore();
    ProcessMutex mutex(arguments.at(0));
    const std::filesystem::path directory(arguments.at(1));
    mutex.Lock(Elapse(2147483647, Elapse::Seconds));
    Touch(directory / "locked");
    const bool released = AppearsWithin(directory / "release");
    mutex.Unlock();
    ShutdownQorCore();
    return released ? 0 : 1;
}

// abandon NAME: takes the mutex and ends without releasing it.
int Abandon(const std::vector<std::string>& arguments)
{
    ProcessMutex mutex(arguments.at(0));
    return mutex.TryLock(Elapse(60, Elapse::Seconds)) ? 0 : kNotTaken;
}

// open NAME DIR: once DIR/go exists, opens the mutex and takes and releases it.
int OpenTogether(const std::vector<std::string>& arguments)
{
    if (!AppearsWithin(std::filesystem::path(arguments.at(1)) / "go")) {
        return 1;
    }
    ProcessMutex mutex(arguments.at(0));
    if (!mutex.TryLock(Elapse(60, Elapse::Seconds))) {
        return kNotTaken;
    }
    mutex.Unlock();
    return 0;
}

// half-create KERNELNAME: creates the shared object and marks its set-up as this process's, then
// dies before finishing it.
int HalfCreate(const std::vector<std::string>& arguments)
{
    using Qor::Platform::NamedMutexSegment;
    const std::string name = Qor::Platform::NamedMutex::SharedMemoryName(arguments.at(0));
    const int fd = ::shm_open(name.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    if (fd < 0 || ::ftruncate(fd, sizeof(NamedMutexSegment)) != 0) {
        return 1;
    }
    void* address = ::mmap(nullptr, sizeof(NamedMutexSegment), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (address == MAP_FAILED) {
        return 1;
    }
    static_cast<NamedMutexSegment*>(address)->state.store(
        NamedMutexSegment::Initialising(static_cast<std::uint32_t>(::getpid())));
    ::_exit(0);
}

} // namespace

TestSupport::ProbeModes TestSupport::ProbeModeTable()
{
    return {{"hold", Hold}, {"abandon", Abandon}, {"open", OpenTogether}, {"half-create", HalfCreate}};
}
