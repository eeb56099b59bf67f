// DumpProcessStreams.cpp - handle data from /proc/self/fd, thread information from /proc/self/task.
#include "Platform/DebugHelp/DumpProcessStreams.h"

#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <sched.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace Qor {
namespace DebugHelp {

namespace {


// 100 ns intervals between 1601-01-01 and 1970-01-01.
constexpr std::uint64_t kEpochDifference = 116444736000000000ull;

// Searching backwards from position 0 can match only at the start, so the rest of the text is not
// scanned.
bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// The link target settles the kinds that have no path; the rest are told apart by fstat. A
// descriptor that fstat cannot examine is reported as "File".
std::string TypeName(int descriptor, const std::string& target)
{
    if (StartsWith(target, "socket:")) {
        return "Socket";
    }
    if (StartsWith(target, "pipe:")) {
        return "Pipe";
    }
    if (StartsWith(target, "anon_inode:")) {
        return "AnonInode";
    }
    struct stat status = {};
    if (::fstat(descriptor, &status) == 0) {
        if (S_ISDIR(status.st_mode)) {
            return "Directory";
        }
        if (S_ISCHR(status.st_mode) || S_ISBLK(status.st_mode)) {
            return "Device";
        }
    }
    return "File";
}

// Returns an empty list when the folder cannot be opened. The numbers are a snapshot: another
// thread may close a descriptor before it is examined.
std::vector<int> OpenDescriptors()
{
    std::vector<int> descriptors;
    if (DIR* folder = ::opendir("/proc/self/fd")) {
        while (const dirent* entry = ::readdir(folder)) {
            // Skips "." and "..", which std::stoi would reject with an exception, and the
            // descriptor that opendir itself holds, which is closed again before the caller sees
            // the list.
            if (entry->d_name[0] != '.' && std::stoi(entry->d_name) != ::dirfd(folder)) {
                descriptors.push_back(std::stoi(entry->d_name));
            }
        }
        ::closedir(folder);
    }
    return descriptors;
}

// Ticks since boot, user ticks and kernel ticks of a thread, or zeros.
struct ThreadTimes {
    std::uint64_t start = 0, user = 0, kernel = 0;
};

// A thread that has ended has no readable stat file; the text is then empty and the times stay
// zero.
ThreadTimes ReadThreadTimes(std::uint32_t thread)
{
    ThreadTimes times;
    std::ifstream file("/proc/self/task/" + std::to_string(thread) + "/stat");
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // The last parenthesis is sought because a thread name may itself hold spaces and parentheses:
    // in "12 (a) b) S 1" the name is "a) b". Splitting from the start would shift the field
    // numbers.
    const std::size_t name = text.rfind(')');
    if (name == std::string::npos) {
        return times;
    }
    // Skips the parenthesis and the space after it.
    std::istringstream fields(text.substr(name + 2));
    std::string field;
    // The fields after the name start at the third: user time is the 14th, kernel the 15th, start the 22nd.
    for (int index = 3; index <= 22 && fields >> field; ++index) {
        if (index == 14) {
            times.user = std::stoull(field);
        } else if (index == 15) {
            times.kernel = std::stoull(field);
        } else if (index == 22) {
            times.start = std::stoull(field);
        }
    }
    return times;
}

// Whole seconds and the remainder are converted separately, which keeps the products small and
// loses no fraction of a second. At 100 ticks per second, 250 ticks give 2 * 10000000 + 50 *
// 10000000 / 100 = 25000000, or 2.5 seconds.
std::uint64_t HundredNanoseconds(std::uint64_t ticks)
{
    const std::uint64_t perSecond = static_cast<std::uint64_t>(::sysconf(_SC_CLK_TCK));
    return ticks / perSecond * 10000000ull + ticks % perSecond * 10000000ull / perSecond;
}

// The boot time as a Windows file time.
std::uint64_t BootFileTime()
{
    timespec now = {}, sinceBoot = {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    ::clock_gettime(CLOCK_BOOTTIME, &sinceBoot);
    const auto hundreds = [](const timespec& time) {
        return static_cast<std::uint64_t>(time.tv_sec) * 10000000ull + static_cast<std::uint64_t>(time.tv_nsec) / 100;
    };
    // The epoch is added before the subtraction, so the unsigned value does not dip below zero on
    // the way.
    return kEpochDifference + hundreds(now) - hundreds(sinceBoot);
}

// One bit per processor: 0 and 2 give 5. Processors from 64 on do not fit and are dropped, and a
// failed query, as for an ended thread, gives 0.
std::uint64_t Affinity(std::uint32_t thread)
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(static_cast<pid_t>(thread), sizeof set, &set) != 0) {
        return 0;
    }
    std::uint64_t mask = 0;
    for (int cpu = 0; cpu < 64; ++cpu) {
        if (CPU_ISSET(cpu, &set)) {
            mask |= std::uint64_t(1) << cpu;
        }
    }
    return mask;
}

} // namespace

// The strings are appended while the descriptors are examined and the table only afterwards,
// because its entries must lie one after another. Until then `entries` holds the offsets of the
// strings.
void AddHandleData(DumpBuffer& dump)
{
    struct Entry {
        int descriptor;
        std::uint32_t typeName, objectName;
        std::uint32_t attributes, access;
    };
    std::vector<Entry> entries;
    for (const int descriptor : OpenDescriptors()) {
        char target[4096];
        const ssize_t length = ::readlink(("/proc/self/fd/" + std::to_string(descriptor)).c_str(), target, sizeof target);
        // readlink does not terminate the text, so its length is passed on; a failed read gives an
        // empty name.
        const std::string object = length > 0 ? std::string(target, static_cast<std::size_t>(length)) : "";
        const int attributes = ::fcntl(descriptor, F_GETFD);
        const int access = ::fcntl(descriptor, F_GETFL);
        // Either call fails when the descriptor has been closed since the listing. The test
        // precedes AppendString, so a skipped descriptor leaves no strings behind.
        if (attributes < 0 || access < 0) {
            continue;
        }
        const std::uint32_t typeName = dump.AppendString(TypeName(descriptor, object));
        entries.push_back({descriptor, typeName, dump.AppendString(object), static_cast<std::uint32_t>(attributes),
                           static_cast<std::uint32_t>(access)});
    }
    dump.Align(8);
    // Header size, entry size and count. Each entry below is 8 bytes of descriptor plus six 4-byte
    // fields, which makes 32; a change to the fields must change this number too.
    const std::uint32_t header[4] = {16, 32, static_cast<std::uint32_t>(entries.size()), 0};
    const std::uint32_t rva = dump.Append(header);
    for (const Entry& entry : entries) {
        dump.Append(static_cast<std::uint64_t>(entry.descriptor));
        const std::uint32_t fields[6] = {entry.typeName, entry.objectName, entry.attributes, entry.access, 1, 0};
        dump.Append(fields);
    }
    dump.AddStream(kHandleDataStream, {dump.Size() - rva, rva});
}

void AddThreadInfoList(DumpBuffer& dump, const std::vector<std::uint32_t>& threads)
{
    // Read once, so that the start times of all threads rest on the same base.
    const std::uint64_t boot = BootFileTime();
    dump.Align(8);
    // An entry is 64 bytes: 16 in `head` and 48 in `values`.
    const std::uint32_t header[3] = {12, 64, static_cast<std::uint32_t>(threads.size())};
    const std::uint32_t rva = dump.Append(header);
    for (const std::uint32_t thread : threads) {
        const ThreadTimes times = ReadThreadTimes(thread);
        const std::uint32_t head[4] = {thread, 0, 0, 0};
        dump.Append(head);
        // The kernel reports the start in ticks since boot, so adding the boot time makes it a
        // file time. If the thread's times could not be read, the start equals the boot time and
        // both durations are 0.
        const std::uint64_t values[6] = {boot + HundredNanoseconds(times.start), 0, HundredNanoseconds(times.kernel),
                                         HundredNanoseconds(times.user), 0, Affinity(thread)};
        dump.Append(values);
    }
    dump.AddStream(kThreadInfoListStream, {dump.Size() - rva, rva});
}

// The names go in first, as the table refers to them by offset; names[i] belongs to modules[i].
void AddUnloadedModuleList(DumpBuffer& dump, const std::vector<UnloadedModule>& modules)
{
    std::vector<std::uint32_t> names;
    for (const UnloadedModule& module : modules) {
        names.push_back(dump.AppendString(module.path));
    }
    dump.Align(8);
    // The entry size of 24 leaves 8 bytes for the base in front of the four 4-byte fields.
    const std::uint32_t header[3] = {12, 24, static_cast<std::uint32_t>(modules.size())};
    const std::uint32_t rva = dump.Append(header);
    for (std::size_t i = 0; i < modules.size(); ++i) {
        dump.Append(modules[i].base);
        const std::uint32_t fields[4] = {modules[i].size, 0, 0, names[i]};
        dump.Append(fields);
    }
    dump.AddStream(kUnloadedModuleListStream, {dump.Size() - rva, rva});
}

} // namespace DebugHelp
} // namespace Qor
