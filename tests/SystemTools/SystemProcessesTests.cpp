// SystemProcessesTests.cpp - the process snapshot seen from the test process itself.
#include "Infrastructure/QorCore/SystemProcesses.h"
#include "SystemTools/ProcessIds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sys/wait.h>
#include <unistd.h>

using namespace Qor::Core;

namespace {

// Compares snapshots of the running system with what the test process knows about itself: its id,
// its executable as /proc/self/exe names it, a child it forked, and the libc it has loaded. The
// tests that read the live system each build their own snapshot, and expect lookups by name to
// ignore case. The last test gives ReadProcessIds its own enumeration functions instead, so that a
// large process count and a failure can be produced on any machine.
std::string OwnExecutableName() { return std::filesystem::read_symlink("/proc/self/exe").filename().string(); }

std::string Upper(std::string text)
{
    // The lambda takes unsigned char because std::toupper is undefined for negative values, which
    // a plain char can hold.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

TEST(SystemProcesses, FindsItsOwnProcessByIdAndByNameInAnyCase)
{
    const SystemProcesses processes;
    const SystemProcesses::ProcessInfo* own = processes.GetProcessInfo(static_cast<unsigned int>(::getpid()));
    ASSERT_NE(nullptr, own);
    EXPECT_EQ(OwnExecutableName(), own->GetName());
    std::vector<SystemProcesses::ProcessInfo> byName;
    // Other processes may run the same executable, so the count is only bounded from below and the
    // test looks for its own id among the records.
    EXPECT_GE(processes.GetProcessInfo(Upper(OwnExecutableName()), byName), 1);
    EXPECT_TRUE(std::any_of(byName.begin(), byName.end(), [](const SystemProcesses::ProcessInfo& p) {
        return p.GetPID() == static_cast<unsigned int>(::getpid());
    }));
    EXPECT_EQ(nullptr, processes.GetProcessInfo(0xFFFFFFFFu));
}

TEST(SystemProcesses, ExecutableIsNotAmongItsOwnModules)
{
    const SystemProcesses processes;
    const SystemProcesses::ProcessInfo* own = processes.GetProcessInfo(static_cast<unsigned int>(::getpid()));
    ASSERT_NE(nullptr, own);
    const std::string executable = std::filesystem::canonical("/proc/self/exe").string();
    EXPECT_EQ(0u, own->GetModules().count(executable));
    EXPECT_EQ(1u, own->GetModules().count("/usr/lib/x86_64-linux-gnu/libc.so.6"));
}

TEST(SystemProcesses, TwoProcessesOfOneExecutableGiveTwoRecords)
{
    // The pipe keeps the child alive: its read blocks until every write end is closed. The child
    // closes its own copy first, as otherwise the read would never reach end of file; the parent
    // closes the last one after the snapshot.
    int pipeEnds[2];
    ASSERT_EQ(0, ::pipe(pipeEnds));
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(pipeEnds[1]);
        char byte;
        (void)::read(pipeEnds[0], &byte, 1);
        ::_exit(0);
    }
    ::close(pipeEnds[0]);
    // Must come before the parent closes its write end, while the child still waits. A forked
    // child that has not called exec runs the same executable, so one name finds both.
    const SystemProcesses processes;
    std::vector<SystemProcesses::ProcessInfo> records;
    processes.GetProcessInfo(OwnExecutableName(), records);
    ::close(pipeEnds[1]);
    int status = 0;
    ::waitpid(child, &status, 0);
    std::vector<unsigned int> pids;
    for (const auto& record : records) {
        pids.push_back(record.GetPID());
    }
    // Exactly one record for each id: 0 would mean a lost process, 2 a duplicate. Records with
    // other ids are allowed.
    EXPECT_EQ(1, std::count(pids.begin(), pids.end(), static_cast<unsigned int>(::getpid())));
    EXPECT_EQ(1, std::count(pids.begin(), pids.end(), static_cast<unsigned int>(child)));
}

TEST(SystemProcesses, ModuleNamesMatchInAnyCase)
{
    const SystemProcesses processes;
    const SystemProcesses::ModuleInfo* upper = processes.GetModuleInfo("LIBC.SO.6");
    ASSERT_NE(nullptr, upper);
    EXPECT_EQ(upper, processes.GetModuleInfo("libc.so.6"));
    EXPECT_EQ(1u, upper->GetInstances().count("/usr/lib/x86_64-linux-gnu/libc.so.6"));
    std::vector<unsigned int> pids;
    upper->GetLoadingPIDs(pids);
    EXPECT_EQ(1, std::count(pids.begin(), pids.end(), static_cast<unsigned int>(::getpid())));
    // The vector still holds the ids of the call before, so a count of 1 also shows that the call
    // replaces its contents instead of appending.
    upper->GetLoadingPIDs(pids, "/USR/LIB/X86_64-LINUX-GNU/LIBC.SO.6");
    EXPECT_EQ(1, std::count(pids.begin(), pids.end(), static_cast<unsigned int>(::getpid())));
    upper->GetLoadingPIDs(pids, "/elsewhere/libc.so.6");
    EXPECT_TRUE(pids.empty());
    EXPECT_EQ(nullptr, processes.GetModuleInfo("no-such-module.so"));
}

TEST(SystemProcesses, CopiesIndexTheirOwnRecords)
{
    // The temporary is gone after this line, so an index that still pointed into its records would
    // dangle. The address comparison below shows that the lookup leads into the new object's own
    // list.
    const auto copy = std::make_unique<SystemProcesses>(SystemProcesses());
    const SystemProcesses::ProcessInfo* own = copy->GetProcessInfo(static_cast<unsigned int>(::getpid()));
    ASSERT_NE(nullptr, own);
    const auto& list = copy->GetProcessList();
    EXPECT_TRUE(std::any_of(list.begin(), list.end(), [&](const SystemProcesses::ProcessInfo& p) { return &p == own; }));
}

} // namespace

namespace {

// Stands in for a system with this many processes, ids 1 and up.
constexpr Qor::Platform::DWORD kManyProcesses = 3000;

Qor::Platform::BOOL EnumerateMany(Qor::Platform::DWORD* ids, Qor::Platform::DWORD bytes, Qor::Platform::DWORD* returned)
{
    // A buffer with room for 1024 ids gets 1024 and is reported as full, still with success. A
    // full buffer is thus the caller's only hint that ids may be missing.
    const Qor::Platform::DWORD count = std::min<Qor::Platform::DWORD>(kManyProcesses, bytes / sizeof(Qor::Platform::DWORD));
    for (Qor::Platform::DWORD i = 0; i < count; ++i) {
        ids[i] = i + 1;
    }
    *returned = count * static_cast<Qor::Platform::DWORD>(sizeof(Qor::Platform::DWORD));
    return 1;
}

Qor::Platform::BOOL EnumerationFails(Qor::Platform::DWORD*, Qor::Platform::DWORD, Qor::Platform::DWORD*) { return 0; }

TEST(SystemProcesses, MoreThan1024ProcessesAreAllRead)
{
    const auto ids = ReadProcessIds(EnumerateMany);
    ASSERT_TRUE(ids);
    ASSERT_EQ(kManyProcesses, ids->size());
    EXPECT_EQ(1u, ids->front());
    EXPECT_EQ(kManyProcesses, ids->back());
    EXPECT_FALSE(ReadProcessIds(EnumerationFails));
}

} // namespace
