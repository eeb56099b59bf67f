// PathNameFileSystemTests.cpp - exists, create, delete, rename and listing in the test's working directory.
#include "Infrastructure/QorCore/PathName.h"

#include "Infrastructure/QorCore/Error.h"
#include "TestSupport/Files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

using Qor::Core::PathName;
using TestSupport::ReadFile;
using TestSupport::WriteFile;

namespace {

// Runs PathName against real files to check how its texts map to the file system. Before each test
// a folder named after that test is made in the working directory, holding a five-byte b.txt and
// an empty sub. The tests then query, create, delete, rename or list through PathName and check
// the outcome with a second PathName or by reading the file. A text ending in a separator or "."
// means a folder and any other leaf means a file, which decides many of the expected results.
// Drive, UNC and NUL texts must not touch the disk.
class PathNameFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_cwd = std::filesystem::current_path().string();
        m_dir = "case_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name());
        // create_directory returns false if the folder is already there, so the setup stops unless
        // each test begins with a new one.
        ASSERT_TRUE(std::filesystem::create_directory(m_dir));
        WriteFile(m_dir + "/b.txt", "12345");
        ASSERT_TRUE(std::filesystem::create_directory(m_dir + "/sub"));
    }
    // The working directory in Windows form: every "/" a backslash.
    std::string Backslashed(std::string text) const
    {
        std::replace(text.begin(), text.end(), '/', '\\');
        return text;
    }

    std::string m_cwd;
    std::string m_dir;
};

TEST_F(PathNameFiles, ExistsAndIsDirForFileAndFolderTexts)
{
    // Joins a host path with a backslash, so most rows mix both separators in one text.
    const std::string folder = m_cwd + "\\";
    const struct {
        std::string text;
        bool exists;
        bool isDir;
    } cases[] = {
        {folder + ".", true, true},
        {folder, true, true},
        {m_cwd, false, true}, // a leaf names a file, and the working directory is a folder
        {folder + "__A_B_C_D_E_F_G_H__", false, false},
        {folder + "__A_B_C_D_E_F_G_H__\\", false, false},
        {folder + "_()_*_()_", false, false},
        {folder + m_dir + "\\b.txt", true, false},
        {folder + m_dir + "\\b.txt\\", false, false},
        {Backslashed(m_cwd) + "\\" + m_dir + "\\sub\\", true, true},
        {folder + m_dir + "\\sub\\.", true, true},
        {m_dir + "/sub", false, true},
        {m_dir + "/b.txt", true, false},
        {"/", true, true},
    };
    PathName path(PathName::NT);
    // Exists asks whether the text fits what is on disk: a folder needs a closing separator or
    // ".", and a file must not have one. IsDir also accepts a folder named like a file, so "sub"
    // without a separator gives false for Exists and true for IsDir.
    for (const auto& c : cases) {
        path = c.text;
        EXPECT_EQ(path.Exists(), c.exists) << c.text;
        EXPECT_EQ(path.IsDir(), c.isDir) << c.text;
    }
}

// A folder and a missing entry both give 0, so 0 does not prove that an empty file exists.
TEST_F(PathNameFiles, LengthIsTheSizeOfARegularFile)
{
    EXPECT_EQ(PathName(m_dir + "\\b.txt", PathName::NT).GetLength(), 5U);
    EXPECT_EQ(PathName(m_dir + "\\sub", PathName::NT).GetLength(), 0U);
    EXPECT_EQ(PathName(m_dir + "\\none", PathName::NT).GetLength(), 0U);
}

TEST_F(PathNameFiles, DriveAndUncTextsFailClosed)
{
    // These texts name nothing on this system, so each query is false. Delete() reports that
    // nothing is left at the path and is therefore true, while Delete with a name reports an
    // actual removal and is false. The list of names stays untouched.
    for (const char* text : {"C:\\", "C:\\dir\\", "C:\\dir", "c:b.txt", "\\\\host\\share\\", "\\\\host\\share\\f.txt", ""}) {
        PathName path(text, PathName::NT);
        std::vector<std::string> names;
        EXPECT_FALSE(path.Exists()) << text;
        EXPECT_FALSE(path.IsDir()) << text;
        EXPECT_EQ(path.GetLength(), 0U) << text;
        EXPECT_FALSE(path.CreateDirectoryA()) << text;
        EXPECT_TRUE(path.Delete()) << text;
        EXPECT_FALSE(path.Delete("f.txt")) << text;
        EXPECT_FALSE(path.Rename("g.txt")) << text;
        EXPECT_FALSE(path.ReadDirectory(names, "*")) << text;
        EXPECT_TRUE(names.empty()) << text;
    }
}

// The system reads a text only up to a NUL: such a text must not reach it, or the calls would act on
// the entry named by the part before the NUL.
TEST_F(PathNameFiles, TextsWithANulFailClosed)
{
    const std::string folder = m_cwd + "/" + m_dir + "/";
    // Built from a count and a character, because a string made from the literal "\0" would stop
    // at the NUL and be empty.
    const std::string nul(1, '\0');
    WriteFile(folder + "victim", "keep");
    for (PathName::PathFormat format : {PathName::NT, PathName::UNIX}) {
        // PathName sees the whole text with extension "tmp", while a C call would stop after
        // "victim" and act on that existing file.
        PathName file(folder + "victim" + nul + ".tmp", format);
        EXPECT_EQ(file.GetExt(), "tmp");
        EXPECT_FALSE(file.IsValid());
        EXPECT_FALSE(file.Exists());
        EXPECT_FALSE(file.IsDir());
        EXPECT_EQ(file.GetLength(), 0U);
        EXPECT_TRUE(file.Delete()); // nothing exists there
        EXPECT_FALSE(file.Rename("moved.txt"));

        PathName dir(folder + "sub" + nul + "x/", format);
        std::vector<std::string> names;
        EXPECT_FALSE(dir.IsDir());
        EXPECT_FALSE(dir.Exists());
        EXPECT_TRUE(dir.Delete());
        EXPECT_FALSE(dir.Delete("victim"));
        EXPECT_FALSE(dir.ReadDirectory(names, "*"));
        EXPECT_TRUE(names.empty());
        // Cut at the NUL, this text would create a folder "made"; the check after the loop shows
        // that none appeared.
        EXPECT_FALSE(PathName(folder + "made" + nul + "x/leaf.txt", format).CreateDirectoryA());

        PathName parent(folder, format);
        // The folder itself is valid here, so the NUL has to be caught in the name and in the
        // pattern too.
        EXPECT_FALSE(parent.Delete("victim" + nul + ".tmp"));
        EXPECT_FALSE(parent.ReadDirectory(names, "*" + nul + "x"));
        EXPECT_TRUE(names.empty());
    }
    // The real entries prove that no call got through: victim keeps its content and sub is still
    // there.
    EXPECT_EQ(ReadFile(folder + "victim"), "keep");
    EXPECT_TRUE(PathName(folder + "sub/", PathName::NT).IsDir());
    EXPECT_FALSE(PathName(folder + "made/", PathName::NT).IsDir());
    PathName file(folder + "b.txt", PathName::NT);
    EXPECT_FALSE(file.Rename("c" + nul + "x"));
    EXPECT_EQ(ReadFile(folder + "b.txt"), "12345");
}

// A colon marks a drive only near the start of a text. Here it comes after a folder name, so the
// file is found.
TEST_F(PathNameFiles, ColonInsideARelativeTextIsOrdinary)
{
    WriteFile(m_dir + "/a:b", "x");
    EXPECT_TRUE(PathName(m_dir + "\\a:b", PathName::NT).Exists());
}

// With a closing separator each level is created, z included. Without one the last part counts as
// a file name, so p and q are made but file.txt is not. A bare "leaf.txt" has no level to make and
// succeeds at once.
TEST_F(PathNameFiles, CreateDirectoryMakesEveryLevelButTheLeaf)
{
    PathName folder(m_cwd + "\\" + m_dir + "\\x\\y\\z\\", PathName::NT);
    EXPECT_FALSE(folder.Exists());
    EXPECT_TRUE(folder.CreateDirectoryA());
    EXPECT_TRUE(folder.Exists());
    EXPECT_TRUE(folder.IsDir());

    PathName file(m_dir + "\\p\\q\\file.txt", PathName::NT);
    EXPECT_TRUE(file.CreateDirectoryA());
    EXPECT_TRUE(PathName(m_dir + "\\p\\q\\", PathName::NT).IsDir());
    EXPECT_FALSE(PathName(m_dir + "\\p\\q\\file.txt", PathName::NT).IsDir());

    EXPECT_TRUE(PathName("leaf.txt", PathName::NT).CreateDirectoryA());

    // A file where a level should be stops the walk.
    EXPECT_FALSE(PathName(m_dir + "\\b.txt\\deeper\\", PathName::NT).CreateDirectoryA());
}

TEST_F(PathNameFiles, SelfTestStyleCreateAndDelete)
{
    PathName tmp(PathName::NT);
    tmp.SetBaseAndBranch(m_cwd + "/" + m_dir);
    // AddBranch closes the text with a separator, so TmpName is a folder level and
    // CreateDirectoryA makes it.
    tmp.AddBranch("TmpName");
    EXPECT_FALSE(tmp.Exists());
    EXPECT_TRUE(tmp.CreateDirectoryA());
    EXPECT_TRUE(tmp.Exists());
    EXPECT_TRUE(tmp.IsDir());
    EXPECT_TRUE(tmp.Delete());
    EXPECT_FALSE(tmp.Exists());
    // Deleting again succeeds, since the result says that nothing is there and not that something
    // was removed.
    EXPECT_TRUE(tmp.Delete());
}

TEST_F(PathNameFiles, DeleteFileAndNamedFile)
{
    PathName file(m_dir + "\\b.txt", PathName::NT);
    PathName folder(PathName::NT);
    folder.SetBaseAndBranch(file.GetBaseAndBranch());
    // An empty name is refused; it must not be taken to mean the folder itself.
    EXPECT_FALSE(folder.Delete(""));
    EXPECT_FALSE(file.Delete("b.txt")); // not a directory
    EXPECT_TRUE(folder.Delete(file.GetLeafAndExt()));
    EXPECT_FALSE(file.Exists());
    // The same name a second time gives false, unlike Delete() without a name, which accepts a
    // missing entry.
    EXPECT_FALSE(folder.Delete(file.GetLeafAndExt()));
    EXPECT_FALSE(folder.Delete("sub")); // a folder is not removed by name

    WriteFile(m_dir + "/c.txt", "c");
    PathName other(m_dir + "\\c.txt", PathName::NT);
    EXPECT_TRUE(other.Delete());
    EXPECT_FALSE(other.Exists());

    // The folder still contains sub, so it is not removed: Delete does not work recursively.
    PathName nonEmpty(m_dir + "\\", PathName::NT);
    EXPECT_FALSE(nonEmpty.Delete());
    EXPECT_TRUE(nonEmpty.IsDir());
}

// An existing target makes Rename return false and keeps both files. On success the PathName takes
// the new leaf as well and keeps its backslash, so it refers to the moved file. A missing source
// gives false, but a new name with a drive is a wrong argument and throws.
TEST_F(PathNameFiles, RenameNeverReplaces)
{
    WriteFile(m_dir + "/taken.txt", "keep");
    PathName file(m_dir + "\\b.txt", PathName::NT);
    EXPECT_FALSE(file.Rename("taken.txt"));
    EXPECT_EQ(ReadFile(m_dir + "/taken.txt"), "keep");
    EXPECT_TRUE(file.Rename("moved.txt"));
    EXPECT_EQ(file, m_dir + "\\moved.txt");
    EXPECT_EQ(ReadFile(m_dir + "/moved.txt"), "12345");
    EXPECT_FALSE(PathName(m_dir + "\\b.txt", PathName::NT).Exists());
    EXPECT_FALSE(PathName(m_dir + "\\gone.txt", PathName::NT).Rename("x.txt"));
    EXPECT_THROW(file.Rename("D:\\x.txt"), Qor::Core::InvalidParameter);
}

TEST_F(PathNameFiles, ReadDirectoryWithWildcards)
{
    for (const char* name : {"Alpha.TXT", "beta.txt", "gamma.log", "noext", "a[1].txt"}) {
        WriteFile(m_dir + "/" + name, "");
    }
    // Given without a closing separator: ReadDirectory still treats the text as the folder to
    // list.
    PathName folder(m_dir, PathName::NT);
    const struct {
        const char* pattern;
        std::vector<std::string> expected;
    } cases[] = {
        {"*.txt", {"Alpha.TXT", "a[1].txt", "b.txt", "beta.txt"}},
        {"?.TXT", {"b.txt"}},
        {"*.*", {".", "..", "Alpha.TXT", "a[1].txt", "b.txt", "beta.txt", "gamma.log", "noext", "sub"}},
        {"*", {".", "..", "Alpha.TXT", "a[1].txt", "b.txt", "beta.txt", "gamma.log", "noext", "sub"}},
        {"a[1]*", {"a[1].txt"}},
        {"sub\\*", {".", ".."}},
        {"*.none", {}},
    };
    // Matching ignores case, "?" stands for exactly one character, and "*.*" also finds names
    // without a dot such as "noext". Brackets are plain characters, so "a[1]*" finds "a[1].txt". A
    // folder in the pattern moves the search there, and the result holds bare names. No match is
    // still a success.
    for (const auto& c : cases) {
        // The entry placed beforehand shows that results are appended and that the caller's list
        // is not cleared.
        std::vector<std::string> names{"kept"};
        EXPECT_TRUE(folder.ReadDirectory(names, c.pattern)) << c.pattern;
        ASSERT_FALSE(names.empty());
        EXPECT_EQ(names.front(), "kept");
        names.erase(names.begin());
        // The listing order depends on the file system, so the names are sorted before comparing.
        // The comparison is by byte, which puts "Alpha.TXT" ahead of the lower-case names.
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, c.expected) << c.pattern;
    }
    std::vector<std::string> names;
    // A missing folder and a file in place of a folder both return false, which sets them apart
    // from an empty result.
    EXPECT_FALSE(PathName(m_dir + "\\missing", PathName::NT).ReadDirectory(names, "*"));
    EXPECT_FALSE(PathName(m_dir + "\\b.txt", PathName::NT).ReadDirectory(names, "*"));
}

} // namespace
