// ProcessModules.cpp - processes from the numeric entries of /proc, modules from their maps.
#include "Platform/ProcessModules.h"

#include "Platform/DescriptorIO.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace Qor {
namespace Platform {

namespace {

// The /proc entry of a process and its maps, opened together: the maps open only when the caller
// may read the process. The entry pins the directory, not the process: once it ended, reads fail.
struct ProcessObject {
    // Opened with O_PATH: it serves as the base for openat and readlinkat but cannot be read
    // itself.
    int directory;
    int maps;
};

struct Module {
    // The lowest address at which the file is mapped, or 0 for an executable that its maps do not
    // show.
    std::uintptr_t base;
    std::string path;
};

// The whole file from its start; what was read before a failure.
std::string ReadWhole(int fd)
{
    std::string text;
    // Each listing reads the same descriptor again, so it has to go back to the start.
    if (::lseek(fd, 0, SEEK_SET) == 0) {
        ReadAll(fd, text);
    }
    return text;
}

bool ReadExecutable(const ProcessObject& process, std::string& path)
{
    for (std::size_t size = 256;; size *= 2) {
        std::vector<char> buffer(size);
        const ssize_t length = ::readlinkat(process.directory, "exe", buffer.data(), buffer.size());
        if (length < 0) {
            return false;
        }
        // readlinkat does not report a cut path; only a result shorter than the buffer is known to
        // be whole.
        if (static_cast<std::size_t>(length) < buffer.size()) {
            path.assign(buffer.data(), static_cast<std::size_t>(length));
            return true;
        }
    }
}

// One maps line: "start-end perms offset dev inode path"; the path may hold blanks and end in
// " (deleted)", kept as the kernel wrote it.
bool ParseMapsLine(const std::string& line, std::uintptr_t& start, bool& executable, std::string& path)
{
    unsigned long low = 0;
    char perms[5] = {};
    int pathAt = 0;
    // The suppressed fields and %n do not count, so a good line gives 2, and pathAt stays 0 if the
    // scan stops early. For "7f10000-7f12000 r-xp 00001000 08:01 42   /lib/a b.so" low is
    // 0x7f10000, and pathAt is the index of "/lib", as the blank before %n skips the padding.
    if (std::sscanf(line.c_str(), "%lx-%*x %4s %*x %*x:%*x %*u %n", &low, perms, &pathAt) < 2 || pathAt == 0) {
        return false;
    }
    start = low;
    executable = perms[2] == 'x';
    path = line.substr(static_cast<std::size_t>(pathAt));
    // Anonymous mappings and names such as [heap] fail here, so ListModules passes over them.
    return !path.empty() && path[0] == '/';
}

// The executable first, then each other file with an executable mapping, at its lowest address.
bool ListModules(const ProcessObject& process, std::vector<Module>& modules)
{
    std::string executable;
    if (!ReadExecutable(process, executable)) {
        return false;
    }
    const std::string maps = ReadWhole(process.maps);
    // An ended process yields no text, and the listing then fails rather than returning the
    // executable alone.
    if (maps.empty()) {
        return false;
    }
    // Holds files of all mappings, executable or not, because a module often begins with a
    // read-only one: r--p at 0x1000 and r-xp at 0x2000 give the base 0x1000.
    std::vector<Module> files;
    std::vector<std::string> executablePaths;
    std::string::size_type at = 0;
    while (at < maps.size()) {
        // A last line without a newline ends at the end of the text; at then passes maps.size()
        // and the loop stops.
        const auto end = std::min(maps.find('\n', at), maps.size());
        std::uintptr_t start = 0;
        bool runs = false;
        std::string path;
        if (ParseMapsLine(maps.substr(at, end - at), start, runs, path)) {
            const auto known = std::find_if(files.begin(), files.end(), [&](const Module& m) { return m.path == path; });
            if (known == files.end()) {
                files.push_back({start, path});
            } else {
                known->base = std::min(known->base, start);
            }
            if (runs && std::find(executablePaths.begin(), executablePaths.end(), path) == executablePaths.end()) {
                executablePaths.push_back(path);
            }
        }
        at = end + 1;
    }
    modules.clear();
    const auto own = std::find_if(files.begin(), files.end(), [&](const Module& m) { return m.path == executable; });
    // Added even when no mapping bears its path, so a successful list has at least one entry and
    // the executable is first. GetModuleFileNameExA relies on both.
    modules.push_back({own == files.end() ? 0 : own->base, executable});
    for (const Module& file : files) {
        const bool runs = std::find(executablePaths.begin(), executablePaths.end(), file.path) != executablePaths.end();
        if (runs && file.path != executable) {
            modules.push_back(file);
        }
    }
    return true;
}

bool IsProcessId(const char* name)
{
    // all_of is true for an empty range, hence the separate test for an empty name.
    return name[0] != '\0' && std::all_of(name, name + std::strlen(name), [](char c) { return c >= '0' && c <= '9'; });
}

} // namespace

// The access and inheritance arguments have no effect. The caller owns the result and must pass it
// to CloseHandle once; null means that the process is absent or its maps could not be opened.
HANDLE OpenProcess(DWORD, BOOL, DWORD pid)
{
    const std::string directory = "/proc/" + std::to_string(pid);
    const int entry = ::open(directory.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (entry < 0) {
        return nullptr;
    }
    // Opened relative to the entry, so both descriptors belong to the same process even if the pid
    // is reused in between.
    const int maps = ::openat(entry, "maps", O_RDONLY | O_CLOEXEC);
    if (maps < 0) {
        ::close(entry);
        return nullptr;
    }
    return new ProcessObject{entry, maps};
}

BOOL CloseHandle(HANDLE process)
{
    auto* object = static_cast<ProcessObject*>(process);
    if (object == nullptr) {
        return kFALSE;
    }
    ::close(object->maps);
    ::close(object->directory);
    delete object;
    return kTRUE;
}

extern "C" {

// Stops without an error when ids is full. A caller who gets back as many bytes as it offered
// cannot tell whether more processes exist, and should retry with a larger array.
BOOL EnumProcesses(DWORD* ids, DWORD bytes, DWORD* bytesReturned)
{
    DIR* proc = ::opendir("/proc");
    if (proc == nullptr || ids == nullptr || bytesReturned == nullptr) {
        if (proc != nullptr) {
            ::closedir(proc);
        }
        return kFALSE;
    }
    const DWORD room = bytes / sizeof(DWORD);
    DWORD count = 0;
    while (count < room) {
        const dirent* entry = ::readdir(proc);
        if (entry == nullptr) {
            break;
        }
        if (IsProcessId(entry->d_name)) {
            ids[count++] = static_cast<DWORD>(std::strtoul(entry->d_name, nullptr, 10));
        }
    }
    ::closedir(proc);
    *bytesReturned = count * static_cast<DWORD>(sizeof(DWORD));
    return kTRUE;
}

// bytesNeeded covers the whole list even when modules is null or too small, so a caller can ask
// for the size first. The maps are read anew on each call, and the list may have changed by the
// second one.
BOOL EnumProcessModules(HANDLE process, HMODULE* modules, DWORD bytes, DWORD* bytesNeeded)
{
    std::vector<Module> list;
    if (process == nullptr || bytesNeeded == nullptr || !ListModules(*static_cast<ProcessObject*>(process), list)) {
        return kFALSE;
    }
    const std::size_t room = modules == nullptr ? 0 : bytes / sizeof(HMODULE);
    for (std::size_t i = 0; i < list.size() && i < room; ++i) {
        modules[i] = reinterpret_cast<HMODULE>(list[i].base);
    }
    *bytesNeeded = static_cast<DWORD>(list.size() * sizeof(HMODULE));
    return kTRUE;
}

DWORD GetModuleFileNameExA(HANDLE process, HMODULE module, char* name, DWORD size)
{
    std::vector<Module> list;
    if (process == nullptr || name == nullptr || size == 0 || !ListModules(*static_cast<ProcessObject*>(process), list)) {
        return 0;
    }
    const auto base = reinterpret_cast<std::uintptr_t>(module);
    // A null module means the executable, which ListModules puts first.
    const auto found = module == nullptr ? list.begin()
                                         : std::find_if(list.begin(), list.end(), [&](const Module& m) { return m.base == base; });
    if (found == list.end()) {
        return 0;
    }
    const std::size_t length = std::min<std::size_t>(found->path.size(), size - 1);
    std::memcpy(name, found->path.data(), length);
    name[length] = '\0';
    // A cut name returns size: for a path of 10 characters, size 8 copies 7 and returns 8, while
    // size 11 copies all and returns 10.
    return length < found->path.size() ? size : static_cast<DWORD>(length);
}

} // extern "C"

} // namespace Platform
} // namespace Qor
