// PathNamePartsTests.cpp - reading base, branch, leaf and extension, and absolute versus relative.
#include "Infrastructure/QorCore/PathName.h"

#include <gtest/gtest.h>

using Qor::Core::PathName;

namespace {

// One row gives a text and what each getter must return for it under the NT rules. A part that is
// absent is written as an empty string and not as null, because the loop below dereferences ext
// and leafAndExt.
struct PartsCase {
    const char* text;
    const char* base;
    const char* branch;
    const char* baseAndBranch;
    const char* leaf;
    const char* ext;
    const char* leafAndExt;
    bool absolute;
    bool unc;
};

// The leaf is split at its last dot, so "archive.tar.gz" gives "archive.tar" and "gz", while the
// dot in "a.b\\file" belongs to the branch and gives no extension. The base excludes the drive
// colon, but baseAndBranch keeps it: "C:file.txt" gives "C" and "C:".
const PartsCase kParts[] = {
    {"C:\\dir\\sub\\file.txt", "C", "\\dir\\sub\\", "C:\\dir\\sub\\", "file", "txt", "file.txt", true, false},
    {"\\\\host\\share\\dir\\f.ext", "\\\\host", "\\share\\dir\\", "\\\\host\\share\\dir\\", "f", "ext", "f.ext", true, true},
    {"C:file.txt", "C", "", "C:", "file", "txt", "file.txt", false, false},
    {"\\dir\\f", "", "\\dir\\", "\\dir\\", "f", "", "f", false, false},
    {"archive.tar.gz", "", "", "", "archive.tar", "gz", "archive.tar.gz", false, false},
    {".profile", "", "", "", "", "profile", ".profile", false, false},
    {"file.", "", "", "", "file", "", "file", false, false},
    {"a.b\\file", "", "a.b\\", "a.b\\", "file", "", "file", false, false},
    {"R:.txt", "R", "", "R:", "", "txt", ".txt", false, false},
    {"F:bare\\path\\spa ces\\file.txt", "F", "bare\\path\\spa ces\\", "F:bare\\path\\spa ces\\", "file", "txt", "file.txt", false, false},
    {"C:\\dir\\two\\more\\", "C", "\\dir\\two\\more\\", "C:\\dir\\two\\more\\", "", "", "", true, false},
    {"D:/path/x.y", "D", "/path/", "D:/path/", "x", "y", "x.y", true, false},
    {"/home/u/.cfg", "", "/home/u/", "/home/u/", "", "cfg", ".cfg", false, false},
    {"", "", "", "", "", "", "", false, false},
};

TEST(PathNameParts, TableOfTexts)
{
    for (const PartsCase& c : kParts) {
        SCOPED_TRACE(c.text);
        const PathName path(c.text, PathName::NT);
        EXPECT_EQ(path.GetBase(), c.base);
        EXPECT_EQ(path.GetBranch(), c.branch);
        EXPECT_EQ(path.GetBaseAndBranch(), c.baseAndBranch);
        EXPECT_EQ(path.GetLeaf(), c.leaf);
        EXPECT_EQ(path.GetExt(), c.ext);
        EXPECT_EQ(path.GetLeafAndExt(), c.leafAndExt);
        EXPECT_EQ(path.IsAbsolute(), c.absolute);
        EXPECT_EQ(path.IsRelative(), !c.absolute);
        EXPECT_EQ(path.IsUNC(), c.unc);
        // The expectation comes from the extension text, so "file." must report no extension
        // although it ends in a dot.
        EXPECT_EQ(path.HasExt(), *c.ext != '\0');
        // HasLeaf is tied to leafAndExt and not to leaf: ".profile" has an empty leaf and still
        // counts as having one.
        EXPECT_EQ(path.HasLeaf(), *c.leafAndExt != '\0');
    }
}

TEST(PathNameParts, HasBaseAndHasBranch)
{
    EXPECT_TRUE(PathName("C:file", PathName::NT).HasBase());
    EXPECT_TRUE(PathName("\\\\host\\x", PathName::NT).HasBase());
    EXPECT_FALSE(PathName("dir\\file", PathName::NT).HasBase());
    EXPECT_TRUE(PathName("dir\\file", PathName::NT).HasBranch());
    EXPECT_FALSE(PathName("C:file", PathName::NT).HasBranch());
}

TEST(PathNameParts, UnixFormatTreatsBackslashAsNameCharacter)
{
    // Only the forward slash separates here, so the last one ends the branch "/a\\b/" and the
    // backslash in "c\\d.e" stays in the name.
    const PathName path("/a\\b/c\\d.e", PathName::UNIX);
    EXPECT_EQ(path.GetBranch(), "/a\\b/");
    EXPECT_EQ(path.GetLeafAndExt(), "c\\d.e");
    EXPECT_TRUE(path.IsValid());
}

TEST(PathNameParts, AbsoluteAndRelativeOfTheWindowsForms)
{
    // Absolute needs a drive followed by a separator, or a UNC start. "\\Test" and "/x" are rooted
    // but name no drive, and "C:Test" and "x:" have no separator after the colon, so all four are
    // relative.
    const struct {
        const char* text;
        bool absolute;
    } cases[] = {{"C:\\", true}, {"\\Test", false}, {"C:Test", false}, {".\\Test", false}, {"\\\\Computer\\Test", true},
                 {"C:\\Test", true}, {"..\\", false}, {".\\", false}, {"/x", false}, {"x:", false}};
    // One object takes every text in turn, so a result left over from the previous text would show
    // as a mismatch.
    PathName path(PathName::NT);
    for (const auto& c : cases) {
        path = c.text;
        EXPECT_EQ(path.IsAbsolute(), c.absolute) << c.text;
    }
}

TEST(PathNameParts, ComparisonAndConversions)
{
    const PathName path("C:\\x", PathName::NT);
    EXPECT_TRUE(path == "C:\\x");
    // Comparison is case-sensitive even in NT format.
    EXPECT_TRUE(path != "c:\\x");
    EXPECT_TRUE(path == std::string("C:\\x"));
    EXPECT_FALSE(path != std::string("C:\\x"));
    // The casts choose between the two conversions. The first result is a pointer, so its
    // characters are compared, not its address.
    EXPECT_STREQ(static_cast<const char*>(path), "C:\\x");
    EXPECT_EQ(static_cast<const std::string&>(path), "C:\\x");
}

} // namespace
