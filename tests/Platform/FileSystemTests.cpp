// FileSystemTests.cpp - the rename that never replaces, and the Windows wildcard matcher.
#include "Platform/FileSystem.h"

#include "TestSupport/Files.h"

#include <gtest/gtest.h>

#include <filesystem>

using Qor::Platform::MatchesWildcard;
using Qor::Platform::RenameNoReplace;
using TestSupport::ReadFile;
using TestSupport::WriteFile;

TEST(FileSystemRename, ExistingTargetIsKeptAndAFreeNameIsTaken)
{
    // PathName checks the target before it renames; a target made after that check stays.
    const TestSupport::TemporaryDirectory dir;
    WriteFile(dir / "b.txt", "12345");
    WriteFile(dir / "late.txt", "late");
    ASSERT_TRUE(std::filesystem::create_directory(dir / "sub"));
    // The refusal must leave both files as they were, so the contents of target and source are
    // checked afterwards.
    EXPECT_FALSE(RenameNoReplace((dir / "b.txt").string(), (dir / "late.txt").string()));
    EXPECT_EQ(ReadFile(dir / "late.txt"), "late");
    EXPECT_EQ(ReadFile(dir / "b.txt"), "12345");
    // An existing directory blocks the name just as a file does, even when it is empty.
    EXPECT_FALSE(RenameNoReplace((dir / "b.txt").string(), (dir / "sub").string()));
    // The source survived both refusals and can still be moved to a name that is free.
    EXPECT_TRUE(RenameNoReplace((dir / "b.txt").string(), (dir / "free.txt").string()));
    EXPECT_EQ(ReadFile(dir / "free.txt"), "12345");
    EXPECT_FALSE(std::filesystem::exists(dir / "b.txt"));
}

TEST(FileSystemWildcard, MatcherTable)
{
    // "*.*" matches a name without a dot, but "*." does not match "file". A question mark needs a
    // character here, so "a?b" fails on "ab", and brackets are literal. For "abcabcabd" the star
    // has to give up two early tries at "ab" before "*abd" fits. Case is ignored for letters such
    // as F and f, but the bytes C4 and E4 stay different.
    const struct {
        const char* name;
        const char* pattern;
        bool matches;
    } cases[] = {
        {"File.Txt", "*.txt", true}, {"file.txt", "FILE.TXT", true}, {"file.txt", "f?le.*", true},
        {"file", "*.*", true},       {"file", "*.", false},          {"ab", "a?b", false},
        {"a\\b", "a\\b", true},      {"a[b]", "a[b]", true},          {"ab", "a[b]", false},
        {"aXbYc", "a*b*c", true},    {"aXbY", "a*b*c", false},        {"", "*", true},
        {"", "", true},              {"x", "", false},                {"abcabcabd", "*abd", true},
        {"\xc4x", "\xe4x", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MatchesWildcard(c.name, c.pattern), c.matches) << c.name << " ~ " << c.pattern;
    }
}
