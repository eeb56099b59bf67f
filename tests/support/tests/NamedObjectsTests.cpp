// NamedObjectsTests.cpp - the named objects of a folder: found by their names, removed alone.
#include "TestSupport/NamedObjects.h"

#include "Platform/NamedMutex.h"
#include "TestSupport/Files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

using Qor::Platform::NamedMutex;
using TestSupport::NamedObjectsUnder;
using TestSupport::RemoveNamedObjectsUnder;
using TestSupport::TemporaryDirectory;
namespace fs = std::filesystem;

namespace {

// The name in /dev/shm of the named mutex of `kernelObjectName`.
std::string ObjectName(const std::string& kernelObjectName)
{
    // The shared memory name begins with a slash, which the file names listed from /dev/shm do not
    // have.
    return NamedMutex::SharedMemoryName(kernelObjectName).substr(1);
}

// Looks into /dev/shm directly, so the tests of removal do not depend on the listing function that
// they also check.
bool ObjectExists(const std::string& kernelObjectName)
{
    return fs::exists("/dev/shm/" + ObjectName(kernelObjectName));
}

// A named mutex made for the test, removed again at its end.
class MadeMutex {
public:
    explicit MadeMutex(std::string name) : m_name(std::move(name)), m_mutex(m_name) {}
    // The removal runs while m_mutex still exists, because members are destroyed after the
    // destructor's body. The object may already be gone by then, as after RemoveNamedObjectsUnder.
    ~MadeMutex() { NamedMutex::Remove(m_name); }
    // A copy would remove the name while the original still uses it, so copying is ruled out.
    MadeMutex(const MadeMutex&) = delete;
    MadeMutex& operator=(const MadeMutex&) = delete;

    bool IsValid() const { return m_mutex.IsValid(); }
    const std::string& Name() const { return m_name; }

private:
    // Must stay declared before m_mutex: members are initialized in the order of declaration, and
    // the mutex is built from this name after the parameter has been moved from.
    const std::string m_name;
    NamedMutex m_mutex;
};

} // namespace

TEST(NamedObjects, TheFolderAndItsSubfoldersCountButNotASiblingOrTheFolderItself)
{
    const TemporaryDirectory directory;
    const std::string folder = directory.Path().string();
    const MadeMutex inside(folder + "/DefaultLog.entries");
    const MadeMutex deeper(folder + "/sub/DefaultLog.entries");
    // The sibling's path begins with the folder's text but continues with "-2" instead of a slash,
    // so a plain prefix comparison would wrongly include it.
    const MadeMutex sibling(folder + "-2/DefaultLog.entries");
    const MadeMutex itself(folder);
    for (const MadeMutex* made : {&inside, &deeper, &sibling, &itself}) {
        ASSERT_TRUE(made->IsValid()) << made->Name();
    }

    // The vectors are compared element by element, so the order of the result counts: the object
    // in the folder comes before the one in "sub".
    const std::vector<std::string> expected = {ObjectName(inside.Name()), ObjectName(deeper.Name())};
    EXPECT_EQ(expected, NamedObjectsUnder(directory.Path()));
    EXPECT_EQ(expected, NamedObjectsUnder(folder + "/"));
    // No folder "sub" was ever created on disk; only the names of the objects decide, so a path
    // that does not exist can be asked for.
    EXPECT_EQ(std::vector<std::string>{ObjectName(deeper.Name())}, NamedObjectsUnder(directory / "sub"));
}

TEST(NamedObjects, AFolderReachedThroughALinkFindsTheObjectsOfItsCanonicalPath)
{
    const TemporaryDirectory directory;
    fs::create_directory(directory / "real");
    fs::create_directory_symlink(directory / "real", directory / "link");
    const MadeMutex byLink((directory / "link" / "DefaultLog.entries").string());
    // The same folder gives two objects here, one named through the link and one through the
    // resolved path, and the search by the link must find both.
    const MadeMutex byRealPath((fs::canonical(directory / "real") / "DefaultLog.entries").string());
    ASSERT_TRUE(byLink.IsValid() && byRealPath.IsValid());

    std::vector<std::string> expected = {ObjectName(byLink.Name()), ObjectName(byRealPath.Name())};
    // The canonical path may differ from the temporary directory's own path in its earlier parts,
    // so the order is computed rather than written down.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(expected, NamedObjectsUnder(directory / "link"));
}

TEST(NamedObjects, RemovalTakesTheFoldersObjectsAndLeavesOthers)
{
    const TemporaryDirectory directory;
    const std::string folder = directory.Path().string();
    const MadeMutex inside(folder + "/sub/DefaultLog.entries");
    const MadeMutex sibling(folder + "-2/DefaultLog.entries");
    // Both objects must exist first, or their absence after the removal would prove nothing.
    ASSERT_TRUE(ObjectExists(inside.Name()) && ObjectExists(sibling.Name()));

    RemoveNamedObjectsUnder(directory.Path());
    EXPECT_FALSE(ObjectExists(inside.Name()));
    EXPECT_TRUE(ObjectExists(sibling.Name()));
    EXPECT_TRUE(NamedObjectsUnder(directory.Path()).empty());
}
