// NamedObjects.cpp - finds the named objects of a folder by the prefix that its path encodes to.
#include "TestSupport/NamedObjects.h"

#include "Platform/NamedMutex.h"

#include <algorithm>
#include <set>
#include <sys/mman.h>

namespace fs = std::filesystem;

namespace TestSupport {

namespace {

const char kSharedMemoryFolder[] = "/dev/shm";

// "QorCore." and the folder's path with one final "/", as a named mutex encodes it; the "/" keeps a
// sibling such as "<folder>-2" out.
std::string NamePrefix(std::string folder)
{
    while (folder.size() > 1 && folder.back() == '/') {
        folder.pop_back();
    }
    return Qor::Platform::NamedMutex::SharedMemoryName(folder + "/").substr(1);
}

bool StartsWithAny(const std::string& name, const std::set<std::string>& prefixes)
{
    return std::any_of(prefixes.begin(), prefixes.end(),
                       [&name](const std::string& prefix) { return name.compare(0, prefix.size(), prefix) == 0; });
}

} // namespace

std::vector<std::string> NamedObjectsUnder(const fs::path& folder)
{
    std::set<std::string> prefixes = {NamePrefix(folder.string())};
    std::error_code error;
    const fs::path canonical = fs::canonical(folder, error);
    if (!error) {
        prefixes.insert(NamePrefix(canonical.string()));
    }
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(kSharedMemoryFolder, error)) {
        const std::string name = entry.path().filename().string();
        if (StartsWithAny(name, prefixes)) {
            names.push_back(name);
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

void RemoveNamedObjectsUnder(const fs::path& folder)
{
    for (const std::string& name : NamedObjectsUnder(folder)) {
        ::shm_unlink(("/" + name).c_str());
    }
}

} // namespace TestSupport
