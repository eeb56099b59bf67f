// NamedObjects.h - the shared-memory objects that the library's named mutexes leave in /dev/shm.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace TestSupport {

// The names in /dev/shm of the library's named objects that the files below `folder` give ("QorCore."
// and the file's path encoded: the default log's mutex of a process folder there, for one), sorted.
// The folder counts both as written and, while it exists, as its canonical path, since a process
// folder may be learned either way. Meant for a test's own temporary folder: the objects of a
// folder that other processes use are theirs as well.
std::vector<std::string> NamedObjectsUnder(const std::filesystem::path& folder);

// Removes the objects that NamedObjectsUnder lists; mappings that processes still have stay.
void RemoveNamedObjectsUnder(const std::filesystem::path& folder);

} // namespace TestSupport
