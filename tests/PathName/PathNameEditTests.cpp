// PathNameEditTests.cpp - replacing parts, appending, and making paths absolute or relative.
#include "Infrastructure/QorCore/PathName.h"

#include "Infrastructure/QorCore/Error.h"

#include <gtest/gtest.h>

#include <unistd.h>

using Qor::Core::PathName;

namespace {

// Checks edits of a PathName by comparing the whole resulting text, mostly with tables of start
// text, argument and expected result. Replacing a part keeps the other parts, and a separator that
// has to be inserted follows the one remembered from the last whole text. Appending either
// succeeds or throws and leaves the path as it was. Making a path absolute works on the text and
// the current working directory, and making it relative strips a leading folder. This helper
// supplies that directory, or an empty string if the system call fails.
std::string WorkingDirectory()
{
    char buffer[4096];
    return getcwd(buffer, sizeof buffer) ? buffer : "";
}

TEST(PathNameEdit, SetBaseAndBaseAndBranch)
{
    // A drive may be given as "d" or "d:", and a host with or without its closing backslash; the
    // result is the same. An empty base leaves a text that starts with the branch's separator.
    // "y.txt" contains no separator to copy, so "/" is inserted after "D:". The folder edits
    // likewise add the separator before the leaf when the argument lacks one.
    const struct {
        const char* text;
        bool wholeFolder; // SetBaseAndBranch instead of SetBase
        const char* argument;
        const char* expected;
    } cases[] = {
        {"C:\\dir\\file1.txt", false, "d:", "d:\\dir\\file1.txt"},
        {"C:\\dir\\file1.txt", false, "d", "d:\\dir\\file1.txt"},
        {"C:\\dir\\file1.txt", false, "\\\\server\\", "\\\\server\\dir\\file1.txt"},
        {"C:\\dir\\file1.txt", false, "\\\\server", "\\\\server\\dir\\file1.txt"},
        {"\\\\server\\share\\file1.txt", false, "d", "d:\\share\\file1.txt"},
        {"\\\\server\\share\\file1.txt", false, "\\\\server2\\", "\\\\server2\\share\\file1.txt"},
        {"C:\\x\\y.txt", false, "", "\\x\\y.txt"},
        {"y.txt", false, "D", "D:/y.txt"},
        {"C:\\dir\\file1.txt", true, "d:\\dir2", "d:\\dir2\\file1.txt"},
        {"C:\\dir\\file1.txt", true, "\\\\server\\share\\", "\\\\server\\share\\file1.txt"},
        {"\\\\server\\share\\dir1\\file1.txt", true, "d:\\dir2\\", "d:\\dir2\\file1.txt"},
        {"\\\\server\\share\\dir1\\file1.txt", true, "\\\\server2\\share2\\dir2", "\\\\server2\\share2\\dir2\\file1.txt"},
        {"file1.txt", true, "/w/b", "/w/b/file1.txt"},
    };
    for (const auto& c : cases) {
        PathName path(c.text, PathName::NT);
        c.wholeFolder ? path.SetBaseAndBranch(c.argument) : path.SetBase(c.argument);
        EXPECT_EQ(path, std::string(c.expected)) << c.text << " with " << c.argument;
    }
}

TEST(PathNameEdit, LeafAndExtension)
{
    const struct {
        // Pointer to the setter under test, so one loop can cover three methods with the same
        // signature.
        void (PathName::*edit)(const std::string&);
        const char* argument;
        const char* expected;
    } cases[] = {
        {&PathName::SetExt, "gz", "a\\b.gz"},          {&PathName::SetExt, ".gz", "a\\b.gz"},
        {&PathName::SetExt, "", "a\\b"},               {&PathName::SetLeaf, "new.doc", "a\\new.txt"},
        {&PathName::SetLeaf, ".hidden", "a\\.hidden.txt"}, {&PathName::SetLeafAndExt, "c.h", "a\\c.h"},
    };
    // SetExt takes the extension with or without its dot, and an empty one removes the dot as
    // well. SetLeaf keeps the old extension: "new.doc" contributes "new" and the result is
    // "new.txt". A leading dot belongs to the name, so ".hidden" becomes ".hidden.txt".
    // SetLeafAndExt replaces both.
    for (const auto& c : cases) {
        PathName path("a\\b.txt", PathName::NT);
        (path.*c.edit)(c.argument);
        EXPECT_EQ(path, std::string(c.expected)) << c.argument;
    }
}

TEST(PathNameEdit, BranchEditsKeepTheSeparatorOfTheText)
{
    PathName path("C:\\dir\\f.txt", PathName::NT);
    // The argument has no closing separator. One is added in the style of the text, so the leaf
    // does not run into the branch.
    path.SetBranch("\\other");
    EXPECT_EQ(path, "C:\\other\\f.txt");
    path.AddBranch("sub");
    EXPECT_EQ(path, "C:\\other\\sub\\f.txt");

    PathName unc("\\\\host\\share\\f.txt", PathName::NT);
    unc.AddBranch("dir");
    EXPECT_EQ(unc, "\\\\host\\share\\dir\\f.txt");

    PathName bare("f.txt", PathName::NT);
    // An empty branch on a bare file name must not add a separator, which would turn the relative
    // name into a rooted one.
    bare.SetBranch("");
    EXPECT_EQ(bare, "f.txt");
}

// Whether the base separator goes between base and branch depends on the new branch: a UNC branch
// that begins with a separator brings its own.
TEST(PathNameEdit, BranchEditsOnUncDriveAndPlainTexts)
{
    // A host always gets a separator before its branch, but a drive does not: "x" on
    // "C:\dir\f.txt" gives "C:x\f.txt", a path relative to the drive. In "/a/b/f" the first slash
    // is part of the branch, so setting "c" gives the relative "c/f", while adding "c" keeps the
    // root. "C:f.txt" has no separator of its own, so the added branch ends with "/".
    const struct {
        const char* text;
        bool add; // AddBranch instead of SetBranch
        const char* argument;
        const char* expected;
    } cases[] = {
        {"\\\\host\\share\\f.txt", false, "x", "\\\\host\\x\\f.txt"},
        {"\\\\host\\share\\f.txt", false, "\\x", "\\\\host\\x\\f.txt"},
        {"\\\\host\\share\\f.txt", false, "x\\y\\", "\\\\host\\x\\y\\f.txt"},
        {"\\\\host\\share\\f.txt", false, "", "\\\\host\\f.txt"},
        {"\\\\host\\f.txt", false, "x", "\\\\host\\x\\f.txt"},
        {"\\\\host\\share\\f.txt", true, "dir", "\\\\host\\share\\dir\\f.txt"},
        {"\\\\host\\f.txt", true, "dir", "\\\\host\\dir\\f.txt"},
        {"C:\\dir\\f.txt", false, "x", "C:x\\f.txt"},
        {"C:\\dir\\f.txt", false, "\\x", "C:\\x\\f.txt"},
        {"C:\\dir\\f.txt", true, "sub", "C:\\dir\\sub\\f.txt"},
        {"C:f.txt", true, "x", "C:x/f.txt"},
        {"dir\\f.txt", false, "x", "x\\f.txt"},
        {"dir\\f.txt", true, "y", "dir\\y\\f.txt"},
        {"/a/b/f", false, "c", "c/f"},
        {"/a/b/f", true, "c", "/a/b/c/f"},
        {"f.txt", false, "", "f.txt"},
    };
    for (const auto& c : cases) {
        PathName path(c.text, PathName::NT);
        if (c.add) {
            path.AddBranch(c.argument);
        } else {
            path.SetBranch(c.argument);
        }
        EXPECT_EQ(path, std::string(c.expected)) << c.text << (c.add ? " AddBranch " : " SetBranch ") << c.argument;
    }
}

// Assigning "x/y" replaces the remembered backslash with a slash, which ForceAsDir then appends.
// In the mixed UNC text the slash after the host decides, not the two leading backslashes. An
// empty path stays empty, since a lone separator would mean the root.
TEST(PathNameEdit, SeparatorsAreDerivedOnlyFromWholeTextChanges)
{
    PathName path("a\\b", PathName::NT);
    path.ForceAsDir();
    EXPECT_EQ(path, "a\\b\\");
    path = "x/y";
    path.ForceAsDir();
    EXPECT_EQ(path, "x/y/");
    // SetBranch does not derive again: the slash of "x/y/" stays the inserted separator.
    path.SetBranch("p\\q");
    EXPECT_EQ(path, "p\\q/");
    PathName unc("\\\\host/share", PathName::NT);
    unc.ForceAsDir();
    EXPECT_EQ(unc, "\\\\host/share/");
    PathName empty(PathName::NT);
    empty.ForceAsDir();
    EXPECT_EQ(empty, "");
}

TEST(PathNameEdit, AppendRelativePaths)
{
    PathName path("C:\\dir", PathName::NT);
    path += "sub\\f";
    EXPECT_EQ(path, "C:\\dir\\sub\\f");
    // Appending an empty string or a null pointer changes nothing, not even by adding a separator.
    path += "";
    path += static_cast<const char*>(nullptr);
    EXPECT_EQ(path, "C:\\dir\\sub\\f");
    PathName rooted("C:\\dir\\", PathName::NT);
    // The path ends with a separator and the argument begins with one; only one of them remains.
    rooted += std::string("\\x");
    EXPECT_EQ(rooted, "C:\\dir\\x");
    PathName empty(PathName::NT);
    // Appending to an empty path takes the text as it is, without a separator in front that would
    // make it rooted.
    empty += "a\\b";
    EXPECT_EQ(empty, "a\\b");
}

// The extension is what makes this a file name: "C:\dir" without one can be appended to. The check
// comes before any change, so the path is intact after the exception.
TEST(PathNameEdit, AppendToAFileNameRaisesLogicError)
{
    PathName path("C:\\dir\\f.txt", PathName::NT);
    try {
        path += "x";
        FAIL() << "no error raised";
    } catch (const Qor::Core::LogicError& error) {
        EXPECT_STREQ(error.what(), "Cannot append to a PathName that is a file name: C:\\dir\\f.txt");
        EXPECT_EQ(error.GetData(Qor::Core::AlertInfo::sLOG_NAME), "Qor.Core.PathName");
    }
    EXPECT_EQ(path, "C:\\dir\\f.txt");
}

// The argument has its own drive and cannot be placed below another path. The error carries the
// parameter's name and value, and the path keeps its text.
TEST(PathNameEdit, AppendingAPathWithABaseRaisesInvalidParameter)
{
    PathName path("C:\\dir", PathName::NT);
    try {
        path += "D:\\x";
        FAIL() << "no error raised";
    } catch (const Qor::Core::InvalidParameter& error) {
        EXPECT_EQ(error.GetData(Qor::Core::InvalidParameter::sNAME), "aPath");
        EXPECT_EQ(error.GetData(Qor::Core::InvalidParameter::sVALUE), "D:\\x");
    }
    EXPECT_EQ(path, "C:\\dir");
}

TEST(PathNameEdit, ForceAbsoluteResolvesLexicallyAgainstTheWorkingDirectory)
{
    const std::string cwd = WorkingDirectory();
    ASSERT_FALSE(cwd.empty());
    // For a working directory "/w/t" this gives parent "/w" and name "t". Directly below the root
    // the parent is empty, which is why the table puts "/" in its place.
    const std::string parent = cwd.substr(0, cwd.rfind('/'));
    const std::string name = cwd.substr(cwd.rfind('/') + 1);
    const struct {
        std::string text;
        std::string expected;
    } cases[] = {
        {".\\", cwd + "/"},
        {".", cwd},
        {"..\\\\" + name, cwd},
        {"a\\.\\b\\..\\c\\", cwd + "/a/c/"},
        {"\\Test", "/Test"},
        {"/x/../../y", "/y"},
        {"/", "/"},
        {"/..", "/"},
        {"..", parent.empty() ? "/" : parent},
        {cwd + "\\", cwd + "/"},
    };
    // Dots are resolved in the text alone, so the named folders need not exist. "a\.\b\..\c\"
    // drops the "." and cancels b, giving "a/c/" below the working directory. In "/x/../../y" the
    // second ".." is already at the root and is dropped. Repeated separators count as one,
    // backslashes become slashes, and a closing separator is kept if the text had one.
    for (const auto& c : cases) {
        PathName path(c.text, PathName::NT);
        EXPECT_TRUE(path.ForceAbsolute()) << c.text;
        EXPECT_EQ(path, c.expected) << c.text;
    }
}

TEST(PathNameEdit, ForceAbsoluteOfWindowsTexts)
{
    // Texts with a drive root or a host are absolute already and come back unchanged with true. An
    // empty text cannot be resolved: the call returns false and it stays empty.
    for (const char* absolute : {"C:\\x", "\\\\Computer\\Test"}) {
        PathName path(absolute, PathName::NT);
        EXPECT_TRUE(path.ForceAbsolute());
        EXPECT_EQ(path, absolute);
    }
    PathName empty("", PathName::NT);
    EXPECT_FALSE(empty.ForceAbsolute());
    EXPECT_EQ(empty, "");
}

// As Windows resolves a drive that has no current folder: its root, still without a host form.
TEST(PathNameEdit, ForceAbsoluteOfADriveWithoutSeparatorGoesToTheDriveRoot)
{
    const struct {
        const char* text;
        const char* expected;
    } cases[] = {{"Z:Test", "Z:\\Test"}, {"z:", "z:\\"}, {"C:dir/f.txt", "C:\\dir/f.txt"}};
    // Only the missing root is inserted, as a backslash after the colon; the slash inside
    // "C:dir/f.txt" is left alone. The result counts as absolute, yet Exists is false because a
    // drive names nothing on this system.
    for (const auto& c : cases) {
        PathName path(c.text, PathName::NT);
        EXPECT_TRUE(path.ForceAbsolute()) << c.text;
        EXPECT_EQ(path, c.expected) << c.text;
        EXPECT_TRUE(path.IsAbsolute()) << c.text;
        EXPECT_FALSE(path.Exists()) << c.text;
    }
}

// The absolute text is built with slashes, but the remembered separator still comes from "a\b", so
// ForceAsDir appends a backslash.
TEST(PathNameEdit, ForceAbsoluteKeepsTheInsertedSeparator)
{
    PathName path("a\\b", PathName::NT);
    ASSERT_TRUE(path.ForceAbsolute());
    path.ForceAsDir();
    EXPECT_EQ(static_cast<const std::string&>(path).back(), '\\');
}

// Drive and folder compare without regard to case. An empty folder removes just the drive.
// "C:\dir" is no parent of "C:\directory\f", because the match must end at a separator and not
// inside a name. A folder given with a closing backslash works the same way.
TEST(PathNameEdit, ForceRelative)
{
    PathName path("C:\\dir\\sub\\f.txt", PathName::NT);
    path.ForceRelative("c:\\DIR");
    EXPECT_EQ(path, "sub\\f.txt");

    path = "C:\\dir\\sub\\f.txt";
    path.ForceRelative("");
    EXPECT_EQ(path, "\\dir\\sub\\f.txt");

    path = "C:\\directory\\f";
    path.ForceRelative("C:\\dir");
    EXPECT_EQ(path, "C:\\directory\\f");

    path = "C:\\DIR\\f";
    path.ForceRelative("C:\\dir\\");
    EXPECT_EQ(path, "f");

    const std::string cwd = WorkingDirectory();
    // A relative text below the working directory comes back relative, but with slashes, as in the
    // texts that ForceAbsolute produces.
    path = "a\\b.txt";
    path.ForceRelative(cwd);
    EXPECT_EQ(path, "a/b.txt");
}

} // namespace
