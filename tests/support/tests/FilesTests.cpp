// FilesTests.cpp - whole-file reads and writes, and temporary directories.
#include "TestSupport/Files.h"

#include "Platform/NamedMutex.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>

using TestSupport::ModeOf;
using TestSupport::ReadFile;
using TestSupport::TemporaryDirectory;
using TestSupport::WriteFile;
namespace fs = std::filesystem;

namespace {

// Sets TMPDIR while it lives (tests of one process run one at a time).
class TemporaryBase {
public:
    // The old value is copied into a string before setenv runs, since the pointer from getenv may
    // not stay valid after the environment changes.
    explicit TemporaryBase(const std::string& value)
    {
        const char* previous = std::getenv("TMPDIR");
        m_had = previous != nullptr;
        m_previous = m_had ? previous : "";
        ::setenv("TMPDIR", value.c_str(), 1);
    }
    ~TemporaryBase()
    {
        if (m_had) {
            ::setenv("TMPDIR", m_previous.c_str(), 1);
        } else {
            ::unsetenv("TMPDIR");
        }
    }

private:
    // Kept apart from the value because an unset variable and an empty one are restored
    // differently: the first by unsetenv, the second by setenv with "".
    bool m_had;
    std::string m_previous;
};

// Turns the outcome of a call into a text to compare. It takes a plain function pointer, so only
// lambdas without captures fit, which is why the path is passed separately. Exceptions other than
// runtime_error pass through and fail the test.
std::string FailureOf(void (*call)(const fs::path&), const fs::path& path)
{
    try {
        call(path);
    } catch (const std::runtime_error& error) {
        return error.what();
    }
    return "no error";
}

} // namespace

TEST(Files, WrittenBytesAreReadBackExactly)
{
    const TemporaryDirectory directory;
    // The explicit length 7 keeps the bytes after the NUL; the NUL, the "\r\n" pair and 0xff would
    // reveal any text conversion on the way.
    const std::string bytes("a\0b\r\n\xff\n", 7);
    WriteFile(directory / "f", bytes);
    EXPECT_EQ(bytes, ReadFile(directory / "f"));
    // The second content is shorter than the first, so bytes of the old file would show up if
    // writing did not truncate it.
    WriteFile(directory / "f", "short");
    EXPECT_EQ("short", ReadFile(directory / "f"));
    WriteFile(directory / "empty", "");
    EXPECT_EQ("", ReadFile(directory / "empty"));
}

TEST(Files, FileThatCannotBeReadOrWrittenRaisesWithItsPath)
{
    const TemporaryDirectory directory;
    const fs::path missing = directory / "missing";
    EXPECT_EQ("cannot read " + missing.string() + ": No such file or directory",
              FailureOf([](const fs::path& p) { ReadFile(p); }, missing));
    // Only the beginning is compared for a directory, leaving the system's reason open.
    EXPECT_EQ(0u, FailureOf([](const fs::path& p) { ReadFile(p); }, directory.Path())
                      .find("cannot read " + directory.Path().string() + ": "));
    // The folder "no" does not exist, and WriteFile is expected to fail rather than create it.
    const fs::path nowhere = directory / "no" / "f";
    EXPECT_EQ("cannot write " + nowhere.string() + ": No such file or directory",
              FailureOf([](const fs::path& p) { WriteFile(p, "x"); }, nowhere));
}

TEST(Files, TemporaryDirectoryIsMadeUnderTmpdirAndRemovedWithItsContent)
{
    const TemporaryDirectory base;
    // Declared after base, so TMPDIR is restored before the directory it names is removed.
    const TemporaryBase tmpdir(base.Path().string());
    fs::path made;
    {
        const TemporaryDirectory directory("qorcore-files-");
        // The path is copied out because it is checked after the directory object is gone.
        made = directory.Path();
        EXPECT_TRUE(fs::is_directory(made));
        EXPECT_EQ(base.Path(), made.parent_path());
        EXPECT_EQ(0u, made.filename().string().find("qorcore-files-"));
        // The prefix has 14 characters and the random part 6, so the name must have 20.
        EXPECT_EQ(std::string("qorcore-files-XXXXXX").size(), made.filename().string().size());
        fs::create_directories(directory / "sub" / "deeper");
        WriteFile(directory / "sub" / "deeper" / "f", "x");
        // The unnamed second directory lives until the end of this statement, alongside the first,
        // so the same prefix must yield two names; it is gone before base is checked for being
        // empty.
        EXPECT_NE(made, TemporaryDirectory("qorcore-files-").Path());
    }
    EXPECT_FALSE(fs::exists(made));
    EXPECT_TRUE(fs::is_empty(base.Path()));
}

TEST(Files, TemporaryDirectoryTakesTheNamedObjectsOfItsFoldersWithIt)
{
    std::string name;
    {
        const TemporaryDirectory directory;
        name = (directory / "DefaultLog.entries").string();
        // Destroyed before the directory, since it is declared later. Its shared memory object
        // outlives it, so the directory's destructor has to remove the object.
        const Qor::Platform::NamedMutex mutex(name);
        ASSERT_TRUE(mutex.IsValid());
        ASSERT_TRUE(fs::exists("/dev/shm" + Qor::Platform::NamedMutex::SharedMemoryName(name)));
    }
    EXPECT_FALSE(fs::exists("/dev/shm" + Qor::Platform::NamedMutex::SharedMemoryName(name)));
    // Clears the object away if the expectation above has failed, so that it does not stay in
    // shared memory.
    Qor::Platform::NamedMutex::Remove(name);
}

TEST(Files, TemporaryDirectoryFallsBackToTmpWithoutTmpdir)
{
    // An empty TMPDIR must count like a missing one.
    const TemporaryBase tmpdir("");
    const TemporaryDirectory directory;
    EXPECT_EQ(fs::path("/tmp"), directory.Path().parent_path());
}

TEST(Files, ModeOfGivesThePermissionBitsOrTellsAMissingFile)
{
    const TemporaryDirectory dir;
    WriteFile(dir / "file", "x");
    // The modes are 0400, 0740 and 02400; the last shows that bits above 0777 are reported too.
    for (const fs::perms mode : {fs::perms::owner_read, fs::perms::owner_all | fs::perms::group_read,
                                 fs::perms::owner_read | fs::perms::set_gid}) {
        fs::permissions(dir / "file", mode);
        EXPECT_EQ(static_cast<unsigned>(mode), ModeOf(dir / "file"));
    }
    fs::permissions(dir.Path(), fs::perms::owner_all);
    // The result holds no file type bits: 0700, although the path is a directory.
    EXPECT_EQ(0700u, ModeOf(dir.Path()));
    // 0xFFFF lies above 07777, the largest value of the permission bits, so it cannot be mistaken
    // for a mode.
    EXPECT_EQ(0xFFFFu, ModeOf(dir / "missing"));
}
